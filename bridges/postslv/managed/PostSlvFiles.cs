// Fatigue analysis, HPC result merge and the per-point kinematic operations
// of PostSlv. The file jobs run on the path without its extension (the last
// period of the file name and what follows). Kinematic arrays hold one point:
// 3 values each, reference the body frame as 12 (origin, then the 3x3
// orientation, column-major); a shorter array throws ArgumentException.
using System;
using System.Runtime.InteropServices;
using Zq.Bridges.Interop;

namespace KX.Models.Post
{
    public partial class PostSlv
    {
        // Merges the partial result files of a parallel solver run: 1, or -1
        // when the run description's status is 1 or the merge failed.
        public static int ConvertResultFromHPCToPost(string filepath)
        {
            var st = new ZqbStatus();
            int result;
            Shim.Check(NativeMethods.zqb_postslv_convert_hpc(ref st, filepath, out result), ref st);
            return result;
        }

        // Runs the fatigue job: 0 when its result file is complete. A failure
        // throws Exception with the job's message, after the result file that
        // the job created or changed is deleted (an earlier result that the job
        // never opened stays).
        public int RunFatigueAnalysis(string filepath)
        {
            var st = new ZqbStatus();
            int result;
            int code = NativeMethods.zqb_postslv_run_fatigue(ref st, filepath, out result);
            if (code == Shim.Ok)
                return result;
            try
            {
                Shim.Check(code, ref st);
            }
            catch (SEHException e)
            {
                if (code == Shim.NativeException)
                    throw new Exception(e.Message);
                throw new Exception(e.ToString());
            }
            catch (Exception e)
            {
                throw new Exception(e.ToString());
            }
            return result;
        }

        // The position the point had before its deformation was scaled by sf.
        public static void RecoverOriginalPosition(double[] dirty_position, double[] reference, double[] si0,
                                                   double[] sf, double[] orignal_position)
        {
            RequirePoint(dirty_position, "dirty_position");
            RequireReference(reference);
            RequirePoint(si0, "si0");
            RequirePoint(sf, "sf");
            RequirePoint(orignal_position, "orignal_position");
            var st = new ZqbStatus();
            Shim.Check(NativeMethods.zqb_postslv_recover_original_position(ref st, dirty_position, dirty_position.Length,
                                                                           reference, reference.Length, si0, si0.Length,
                                                                           sf, sf.Length, orignal_position,
                                                                           orignal_position.Length),
                       ref st);
        }

        // The point moved to its position under the deformation scaled by sf,
        // component by component in the body frame.
        public static void UpdateDeformationScale(double[] reference, double[] si0, double[] original_position,
                                                  double[] sf, double[] dirty_position)
        {
            RequireReference(reference);
            RequirePoint(si0, "si0");
            RequirePoint(original_position, "original_position");
            RequirePoint(sf, "sf");
            RequirePoint(dirty_position, "dirty_position");
            var st = new ZqbStatus();
            Shim.Check(NativeMethods.zqb_postslv_update_deformation_scale(ref st, reference, reference.Length, si0,
                                                                          si0.Length, original_position,
                                                                          original_position.Length, sf, sf.Length,
                                                                          dirty_position, dirty_position.Length),
                       ref st);
        }

        // d = ac^T (ri - rc) - si0: the local deformation of the point ri.
        public void Deformation_vector(double[] ri, double[] rc, double[] ac, double[] si0, double[] d)
        {
            Deformation_vector(ri, 0, rc, 0, ac, 0, si0, 0, d, 0);
        }

        // The same on one point inside arrays of many, each array read or
        // written from its entry offset.
        public void Deformation_vector(double[] ri, int offsetR_i, double[] rc, int offsetR_c, double[] ac,
                                       int offsetA_c, double[] si0, int offsetSi_0, double[] d, int offsetDeformation)
        {
            RequireAt(ri, offsetR_i, 3, "ri");
            RequireAt(rc, offsetR_c, 3, "rc");
            RequireAt(ac, offsetA_c, 9, "ac");
            RequireAt(si0, offsetSi_0, 3, "si0");
            RequireAt(d, offsetDeformation, 3, "d");
            var st = new ZqbStatus();
            Shim.Check(NativeMethods.zqb_postslv_deformation_vector(ref st, ri, ri.Length, offsetR_i, rc, rc.Length,
                                                                    offsetR_c, ac, ac.Length, offsetA_c, si0,
                                                                    si0.Length, offsetSi_0, d, d.Length,
                                                                    offsetDeformation),
                       ref st);
        }

        static void RequirePoint(double[] a, string name)
        {
            Shim.RequireLength(a, 3, name);
        }

        static void RequireReference(double[] reference)
        {
            Shim.RequireLength(reference, 12, "reference");
        }

        static void RequireAt(double[] a, int offset, int count, string name)
        {
            if (offset < 0)
                throw new ArgumentOutOfRangeException(name, "offset " + offset + " is negative");
            Shim.RequireLength(a, (long)offset + count, name);
        }
    }
}
