// Animated GIF writer: one GIF89a file that loops forever, one image per
// frame. Each frame is encoded by the shim as a single-image GIF (its own
// 256-entry palette and LZW data) from which the file's blocks are copied:
// the first frame's palette becomes the global colour table, later frames
// carry theirs as local tables (native/gif/gif_writer.h).
using System;
using System.Drawing;
using System.Drawing.Imaging;
using System.IO;
using Zq.Bridges.Interop;

namespace KX.Zanquil.Post.ImageRecording
{
    public class GifEncoder
    {
        bool _isFirstImage = true;
        int? _width = null;        // logical screen; the first frame's size when empty
        int? _height = null;
        int? _repeatCount = null;  // loop count; 0 (forever) when empty
        Stream _stream;
        int _Frate;

        byte FileTrailer { get { return 0x3B; } }

        // Keeps the output stream and the frame rate; false (nothing kept)
        // for a frame rate that is not positive, which has no frame delay.
        public bool Initialize(int Frate, Stream stream)
        {
            if (stream == null)
                throw new ArgumentNullException("stream");
            if (Frate <= 0)
                return false;
            _stream = stream;
            _Frate = Frate;
            return true;
        }

        // Appends bmp at (0, 0), shown for 1/Frate seconds.
        public void AddStream(Bitmap bmp)
        {
            RequireStream();
            AddFrame(bmp, 0, 0, FrameDelay(_Frate));
        }

        // Appends image at (x, y) of the logical screen, shown for frameDelay
        // (written in hundredths of a second, halves to even); the file header
        // comes first with the first frame.
        public void AddFrame(Image image, int x, int y, TimeSpan frameDelay)
        {
            RequireStream();
            if (image == null)
                throw new ArgumentNullException("image");
            if (x < 0 || x > ushort.MaxValue)
                throw new ArgumentOutOfRangeException("x");
            if (y < 0 || y > ushort.MaxValue)
                throw new ArgumentOutOfRangeException("y");
            var delay = (ushort)((long)Math.Round(frameDelay.TotalMilliseconds / 10) & 0xFFFF);
            Bitmap bitmap = image as Bitmap;
            Bitmap copy = bitmap == null ? new Bitmap(image) : null;
            try
            {
                Bitmap frame = bitmap ?? copy;
                int w = frame.Width, h = frame.Height;
                BitmapData data = frame.LockBits(new Rectangle(0, 0, w, h), ImageLockMode.ReadOnly,
                                                 PixelFormat.Format32bppArgb);
                byte[] bytes;
                try
                {
                    var st = new ZqbStatus();
                    ZqbBytes output;
                    Shim.Check(NativeMethods.zqb_recorder_gif_frame(ref st, data.Scan0, data.Stride, w, h,
                                                                    (byte)(_isFirstImage ? 1 : 0), (ushort)x,
                                                                    (ushort)y, delay, Screen(_width, w),
                                                                    Screen(_height, h), (ushort)(_repeatCount ?? 0),
                                                                    out output), ref st);
                    bytes = NativeMethods.TakeBytes(ref output);
                }
                finally
                {
                    frame.UnlockBits(data);
                }
                _stream.Write(bytes, 0, bytes.Length);
                _isFirstImage = false;
            }
            finally
            {
                if (copy != null)
                    copy.Dispose();
            }
        }

        // Writes the trailer, flushes and closes the stream. The stream is
        // closed also when a write fails (the write's exception is thrown): a
        // file stream left open with bytes it could not write retries them in
        // its finalizer, and an exception there ends the process.
        public void Finish()
        {
            RequireStream();
            try
            {
                _stream.WriteByte(FileTrailer);
                _stream.Flush();
            }
            catch
            {
                try
                {
                    _stream.Close();
                }
                catch (IOException)
                {
                    // the same failure again; the first one is reported
                }
                throw;
            }
            _stream.Close();
        }

        // 1/frate seconds as a time span of whole milliseconds, halves away from zero.
        static TimeSpan FrameDelay(int frate)
        {
            double milliseconds = 1.0 / frate * 1000.0;
            return TimeSpan.FromTicks((long)(milliseconds + 0.5) * TimeSpan.TicksPerMillisecond);
        }

        static ushort Screen(int? size, int frame)
        {
            return (ushort)(size ?? frame);
        }

        void RequireStream()
        {
            if (_stream == null)
                throw new InvalidOperationException("The GIF writer is not initialized.");
        }
    }
}
