// DllImport declarations of the recorder's shim (native/zqb_recorder.h).
// Frames go in as the address of locked bitmap rows; GIF bytes come back as
// ZqbBytes (freed with zqb_recorder_bytes_free); sink-writer outcomes come
// back as an int result (0 success).
using System;
using System.Runtime.InteropServices;
using Zq.Bridges.Interop;

namespace Zq.Bridges.Interop
{
    internal static partial class Shim
    {
        internal const string Library = "zqb_recorder";
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct ZqbBytes
    {
        public IntPtr Data;
        public int Length;
    }
}

namespace KX.Zanquil.Post.ImageRecording
{
    internal static class NativeMethods
    {
        const string Lib = Shim.Library;
        const UnmanagedType Text = UnmanagedType.LPWStr;

        [DllImport(Lib)] internal static extern void zqb_recorder_bytes_free(IntPtr data);
        [DllImport(Lib)] internal static extern int zqb_recorder_startup();
        [DllImport(Lib)] internal static extern int zqb_recorder_shutdown();

        [DllImport(Lib)] internal static extern int zqb_recorder_exporter_initialize(ref ZqbStatus status,
            [MarshalAs(Text)] string path, uint width, uint height, uint fps, uint bitRate, uint subtype,
            byte highProfile, out int result);
        [DllImport(Lib)] internal static extern int zqb_recorder_exporter_write_frame(ref ZqbStatus status,
            IntPtr pixels, long stride, uint width, uint height, uint fps, out int result);
        [DllImport(Lib)] internal static extern int zqb_recorder_exporter_finish();
        [DllImport(Lib)] internal static extern byte zqb_recorder_exporter_is_open();
        [DllImport(Lib)] internal static extern long zqb_recorder_exporter_sample_time();
        [DllImport(Lib)] internal static extern void zqb_recorder_exporter_reset_time();

        [DllImport(Lib)] internal static extern int zqb_recorder_gif_frame(ref ZqbStatus status, IntPtr pixels,
            long stride, int width, int height, byte first, ushort x, ushort y, ushort delay, ushort screenWidth,
            ushort screenHeight, ushort repeatCount, out ZqbBytes bytes);

        // The managed copy of bytes the shim handed over; frees the native ones.
        internal static byte[] TakeBytes(ref ZqbBytes bytes)
        {
            if (bytes.Data == IntPtr.Zero)
                return new byte[0];
            try
            {
                var copy = new byte[bytes.Length];
                Marshal.Copy(bytes.Data, copy, 0, bytes.Length);
                return copy;
            }
            finally
            {
                zqb_recorder_bytes_free(bytes.Data);
                bytes.Data = IntPtr.Zero;
                bytes.Length = 0;
            }
        }
    }
}
