// Helpers of the recorder's managed tests: frames with known content,
// FFmpeg's ffprobe and ffmpeg (named by ZQ_FFPROBE and ZQ_FFMPEG, else found
// on the path) to probe and decode written files, and pixel comparisons.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Drawing;
using System.Drawing.Imaging;
using System.Globalization;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;
using Zq.Testing;

namespace Zq.Bridges.Tests
{
    static class Media
    {
        // A frame of w x h pixels in four quadrants: top left (255 - 40k, 0, 0),
        // top right (0, 200, 0), bottom left (0, 0, 220), bottom right (230, 230, 230).
        public static Bitmap Quadrants(int w, int h, int k)
        {
            return Paint(w, h, (x, y) => Quadrant(x, y, w, h, k));
        }

        public static Color Quadrant(int x, int y, int w, int h, int k)
        {
            bool left = x < w / 2, top = y < h / 2;
            if (top)
                return left ? Color.FromArgb(255 - 40 * k, 0, 0) : Color.FromArgb(0, 200, 0);
            return left ? Color.FromArgb(0, 0, 220) : Color.FromArgb(230, 230, 230);
        }

        public static Bitmap Paint(int w, int h, Func<int, int, Color> color)
        {
            var bmp = new Bitmap(w, h, PixelFormat.Format32bppArgb);
            BitmapData data = bmp.LockBits(new Rectangle(0, 0, w, h), ImageLockMode.WriteOnly, PixelFormat.Format32bppArgb);
            var row = new int[w];
            for (int y = 0; y < h; ++y)
            {
                for (int x = 0; x < w; ++x)
                    row[x] = color(x, y).ToArgb();
                Marshal.Copy(row, 0, data.Scan0 + y * data.Stride, w);
            }
            bmp.UnlockBits(data);
            return bmp;
        }

        public static bool IsDisposed(Image image)
        {
            try
            {
                return image.Width < 0;
            }
            catch (ArgumentException)
            {
                return true;
            }
        }

        // The stream of a video file as ffprobe sees it, frames counted by decoding.
        public static Dictionary<string, string> ProbeStream(string path)
        {
            string text = Run(Tool("ZQ_FFPROBE", "ffprobe"),
                              "-v error -select_streams v:0 -count_frames -show_entries " +
                              "stream=codec_name,profile,width,height,r_frame_rate,nb_read_frames " +
                              "-of default=noprint_wrappers=1 \"" + path + "\"");
            var values = new Dictionary<string, string>();
            foreach (string line in text.Split('\n'))
            {
                int eq = line.IndexOf('=');
                if (eq > 0)
                    values[line.Substring(0, eq)] = line.Substring(eq + 1).Trim();
            }
            return values;
        }

        // Presentation time and duration of each frame, in seconds (NaN where
        // the container keeps none: ASF stores no packet durations).
        public static List<double[]> FrameTimes(string path)
        {
            string text = Run(Tool("ZQ_FFPROBE", "ffprobe"),
                              "-v error -select_streams v:0 -show_entries frame=pts_time,pkt_duration_time " +
                              "-of csv=p=0 \"" + path + "\"");
            var times = new List<double[]>();
            foreach (string line in text.Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries))
            {
                string[] parts = line.Trim().Split(',');
                if (parts.Length < 2 || parts[0].Length == 0)
                    continue;
                times.Add(new[] { Number(parts[0]), Number(parts[1]) });
            }
            return times;
        }

        static double Number(string text)
        {
            double value;
            return double.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out value) ? value : double.NaN;
        }

        // Every frame of the file decoded by ffmpeg as w x h BGRA pixels, rows top to bottom.
        public static List<byte[]> Decode(string path, int w, int h)
        {
            byte[] all = RunBinary(Tool("ZQ_FFMPEG", "ffmpeg"),
                                   "-v error -i \"" + path + "\" -fps_mode passthrough -f rawvideo -pix_fmt bgra -");
            int size = w * h * 4;
            Assert.AreEqual(0, all.Length % size, "decoded bytes are whole frames of " + w + " x " + h);
            var frames = new List<byte[]>();
            for (int at = 0; at < all.Length; at += size)
            {
                var f = new byte[size];
                Buffer.BlockCopy(all, at, f, 0, size);
                frames.Add(f);
            }
            return frames;
        }

        // Mean absolute difference over the colour channels of a decoded frame and the expected colours.
        public static double MeanError(byte[] bgra, int w, int h, Func<int, int, Color> expected)
        {
            double sum = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    Color c = expected(x, y);
                    int i = 4 * (y * w + x);
                    sum += Math.Abs(bgra[i] - c.B) + Math.Abs(bgra[i + 1] - c.G) + Math.Abs(bgra[i + 2] - c.R);
                }
            return sum / (3.0 * w * h);
        }

        public static Color Pixel(byte[] bgra, int w, int x, int y)
        {
            int i = 4 * (y * w + x);
            return Color.FromArgb(bgra[i + 3], bgra[i + 2], bgra[i + 1], bgra[i]);
        }

        public static void AreNear(Color expected, Color actual, int tolerance, string message)
        {
            bool near = Math.Abs(expected.R - actual.R) <= tolerance && Math.Abs(expected.G - actual.G) <= tolerance &&
                        Math.Abs(expected.B - actual.B) <= tolerance;
            Assert.IsTrue(near, message + ": expected " + expected + " within " + tolerance + ", got " + actual);
        }

        static string Tool(string variable, string name)
        {
            string path = Environment.GetEnvironmentVariable(variable);
            return string.IsNullOrEmpty(path) ? name : path;
        }

        static string Run(string tool, string arguments)
        {
            return Encoding.UTF8.GetString(RunBinary(tool, arguments));
        }

        // Runs tool without the sanitizer runtime that the test process may have preloaded.
        static byte[] RunBinary(string tool, string arguments)
        {
            var info = new ProcessStartInfo(tool, arguments)
            {
                UseShellExecute = false,
                RedirectStandardOutput = true,
                RedirectStandardError = true,
            };
            info.EnvironmentVariables.Remove("LD_PRELOAD");
            using (Process p = Process.Start(info))
            {
                var errors = new StringBuilder();
                p.ErrorDataReceived += (s, e) => { if (e.Data != null) errors.AppendLine(e.Data); };
                p.BeginErrorReadLine();
                var output = new MemoryStream();
                p.StandardOutput.BaseStream.CopyTo(output);
                if (!p.WaitForExit(60000))
                {
                    p.Kill();
                    Assert.Fail(tool + " did not finish");
                }
                p.WaitForExit();
                Assert.AreEqual(0, p.ExitCode, tool + " " + arguments + ": " + errors);
                return output.ToArray();
            }
        }
    }

    // A temporary folder per test, removed afterwards. The runner calls one
    // [SetUp] and one [TearDown] per fixture: a fixture adds its own steps
    // by overriding SetUpMore and TearDownMore.
    public abstract class RecordingFixture
    {
        protected string Dir;

        [SetUp]
        public void CreateFolder()
        {
            Dir = Path.Combine(Path.GetTempPath(), "zqb-recorder-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(Dir);
            SetUpMore();
        }

        [TearDown]
        public void RemoveFolder()
        {
            try
            {
                TearDownMore();
            }
            finally
            {
                Directory.Delete(Dir, true);
            }
        }

        protected virtual void SetUpMore()
        {
        }

        protected virtual void TearDownMore()
        {
        }

        protected string File(string name)
        {
            return Path.Combine(Dir, name);
        }
    }
}
