// Merge of the partial result files of a parallel (HPC) solver run into the
// result, displacement, stress and strain files that the post-processor reads.
//
// Files, all named from one base path without extension:
//   base.zqhpc                      run description: int32 status, int32 N
//                                   (processes), int32 flag (1: stress and
//                                   strain files exist); little-endian
//   base.res<k>, base.disp<k>       partial files of process k = 0 .. N-1
//   base.stress<k>, base.strain<k>  partial files, read only when flag is 1
//   base.res, base.disp             merged files, written
//   base.stress, base.strain        merged files, written only when flag is 1
// Every partial file starts with a 100-byte header that the merge skips; every
// merged file starts with 100 spaces in its place. Process 0's files carry the
// record structure (flags, block tables, end offsets and payloads); the other
// processes' files hold only their own block tables and data blocks. Each
// merged record is process 0's payloads with the distributed arrays gathered
// from every process's blocks in between.
#pragma once

#include "zqpostslv/zq_export.h"

// base: the path without extension, zero-terminated (wide; used as UTF-8).
// Status 1 in the run description: returns -1 and writes nothing.
// Status -1: the merged files get only their 100-space header; returns 1.
// Any other status: merges every family and returns 1.
// Any failure returns -1: a run description that is missing or shorter than
// 12 bytes, N below 1, a missing partial file or one shorter than its header
// (these three create and truncate nothing), a merged file that cannot be
// created or written, a failed or short read, or a count, offset, array length
// or end offset in a partial file that does not fit the arrays or the files.
// A failure after the merged files were created removes all of them, so -1
// always means that this call left no merged file behind.
// At most one family's partial files (N) are open at a time.
ZQ_EXPORT int convert_result_from_hpc_to_post(wchar_t* base);
