// The video exporter: its settings after construction and Initialize (bit
// rate, frame duration, subtype), files of each codec probed by ffprobe
// (codec, profile, size, rate, frame count, time stamps) and decoded by
// ffmpeg against the frames given (upright, in order, scaled to the target
// size), and what it refuses: no writer divides by zero or writes through a
// missing sink writer.
using System;
using System.Collections.Generic;
using System.Drawing;
using System.IO;
using KX.Zanquil.Post.ImageRecording;
using Zq.Testing;

namespace Zq.Bridges.Tests
{
    [TestFixture]
    public class ImageExporterTests : RecordingFixture
    {
        // A failed test may leave the process-wide recording open: close it for the next.
        protected override void TearDownMore()
        {
            if (NativeMethods.zqb_recorder_exporter_is_open() != 0)
                NativeMethods.zqb_recorder_exporter_finish();
        }

        ImageFileInfo Settings(enCompressionType type, string name, int w, int h, int fps)
        {
            return new ImageFileInfo { CompressType = type, TargetPath = File(name), TargetResX = w, TargetResY = h, FRate = fps };
        }

        [Test]
        public void SettingsAfterConstruction()
        {
            var info = new ImageFileInfo();
            Assert.AreEqual(-1, info.TargetResX);
            Assert.AreEqual(-1, info.TargetResY);
            Assert.AreEqual(-1, info.FRate);
            Assert.AreEqual("", info.TargetPath);
            Assert.AreEqual(enH264VProfile.Max, info.Profile);
            Assert.AreEqual(enCompressionType.NoCompression, info.CompressType);
            Assert.AreEqual(2, (int)enH264VProfile.Max);

            var descriptions = new Dictionary<enCompressionType, string>
            {
                { enCompressionType.NoCompression, "avi" }, { enCompressionType.WMV1, "wmv" },
                { enCompressionType.WMV2, "wmv" }, { enCompressionType.H264, "mp4" }, { enCompressionType.GIF, "gif" },
            };
            int value = 0;
            foreach (var d in descriptions)
            {
                Assert.AreEqual(value++, (int)d.Key);
                var field = typeof(enCompressionType).GetField(d.Key.ToString());
                var attribute = (System.ComponentModel.DescriptionAttribute)Attribute.GetCustomAttribute(
                    field, typeof(System.ComponentModel.DescriptionAttribute));
                Assert.AreEqual(d.Value, attribute.Description, d.Key.ToString());
            }

            using (var exporter = new ImageExporter())
            {
                Assert.AreEqual(96225700u, exporter.VIDEO_BIT_RATE);
                Assert.AreEqual(30u, exporter.VIDEO_FPS);
                Assert.AreEqual(640u, exporter.VIDEO_WIDTH);
                Assert.AreEqual(480u, exporter.VIDEO_HEIGHT);
                Assert.AreEqual(333333u, exporter.VIDEO_FRAME_DURATION);
                Assert.IsNull(exporter.StreamInfo);
                Assert.IsNull(exporter.SaveFilePath);
                Assert.AreEqual(enVideoFormat.RGB32, exporter.VIDEO_INPUT_FORMAT);
            }
        }

        [Test]
        public void InitializeSetsRateSizeBitRateAndSubtype()
        {
            // The bit rate is width x height x 30 x 128 in 32 bits: 640 x 480 x 3840 = 1179648000;
            // 1200 x 1000 x 3840 = 4608000000 wraps to 4608000000 - 2^32 = 313032704.
            // A .txt path names no container, so the sink writer is refused after the settings are kept.
            var cases = new[]
            {
                new { Type = enCompressionType.NoCompression, W = 640, H = 480, Fps = 25, Rate = 1179648000u, Format = enVideoFormat.Base },
                new { Type = enCompressionType.WMV1, W = 640, H = 480, Fps = 30, Rate = 1179648000u, Format = enVideoFormat.WMV1 },
                new { Type = enCompressionType.WMV2, W = 1200, H = 1000, Fps = 12, Rate = 313032704u, Format = enVideoFormat.WMV2 },
                new { Type = enCompressionType.H264, W = 2, H = 2, Fps = 7, Rate = 15360u, Format = enVideoFormat.H264 },
                new { Type = enCompressionType.GIF, W = 64, H = 48, Fps = 3, Rate = 11796480u, Format = enVideoFormat.H264 },
            };
            foreach (var c in cases)
            {
                using (var exporter = new ImageExporter())
                {
                    ImageFileInfo info = Settings(c.Type, "settings.txt", c.W, c.H, c.Fps);
                    Assert.IsFalse(exporter.Initialize(info), c.Type.ToString());
                    Assert.AreEqual(c.Rate, exporter.VIDEO_BIT_RATE, c.Type.ToString());
                    Assert.AreEqual((uint)c.Fps, exporter.VIDEO_FPS);
                    Assert.AreEqual(10000000u / (uint)c.Fps, exporter.VIDEO_FRAME_DURATION);
                    Assert.AreEqual((uint)c.W, exporter.VIDEO_WIDTH);
                    Assert.AreEqual((uint)c.H, exporter.VIDEO_HEIGHT);
                    Assert.AreEqual(c.Format, exporter.VIDEO_ENCODING_FORMAT, c.Type.ToString());
                    Assert.IsTrue(ReferenceEquals(info, exporter.StreamInfo));
                    Assert.AreEqual(info.TargetPath, exporter.SaveFilePath);
                    exporter.Finish();
                }
            }
        }

        [Test]
        public void EachCodecWritesAPlayableFileOfTheFramesGiven()
        {
            var cases = new[]
            {
                new { Type = enCompressionType.WMV1, Name = "clip1.wmv", Codec = "wmv1", Profile = (string)null },
                new { Type = enCompressionType.WMV2, Name = "clip2.wmv", Codec = "wmv2", Profile = (string)null },
                new { Type = enCompressionType.H264, Name = "clip3.mp4", Codec = "h264", Profile = "High" },
            };
            const int W = 64, H = 48, Frames = 4;
            foreach (var c in cases)
            {
                string what = c.Type.ToString();
                using (var exporter = new ImageExporter())
                {
                    Assert.IsTrue(exporter.Initialize(Settings(c.Type, c.Name, W, H, 30)), what);
                    for (int k = 0; k < Frames; ++k)
                    {
                        Bitmap frame = Media.Quadrants(W, H, k);
                        exporter.AddStream(frame);
                        Assert.IsTrue(Media.IsDisposed(frame), "the frame is disposed");
                    }
                    exporter.Finish();
                }
                Dictionary<string, string> stream = Media.ProbeStream(File(c.Name));
                Assert.AreEqual(c.Codec, stream["codec_name"], what);
                if (c.Profile != null)
                    Assert.AreEqual(c.Profile, stream["profile"], what);
                Assert.AreEqual("64", stream["width"], what);
                Assert.AreEqual("48", stream["height"], what);
                // MP4 stores the rate; ASF stores millisecond times, from which ffprobe estimates it.
                if (c.Type == enCompressionType.H264)
                    Assert.AreEqual("30/1", stream["r_frame_rate"], what);
                string[] rate = stream["r_frame_rate"].Split('/');
                Assert.AreClose(30.0, double.Parse(rate[0]) / double.Parse(rate[1]), 0.01, what + " frame rate");
                Assert.AreEqual(Frames.ToString(), stream["nb_read_frames"], what);

                // Frame k starts at k x 333333 (100 ns): within the container's
                // clock (milliseconds for ASF, 1/15360 s for this MP4).
                List<double[]> times = Media.FrameTimes(File(c.Name));
                Assert.AreEqual(Frames, times.Count, what);
                for (int k = 0; k < Frames; ++k)
                    Assert.IsTrue(Math.Abs(times[k][0] - k * 333333e-7) <= 0.0005, what + " frame " + k + " at " + times[k][0]);

                List<byte[]> decoded = Media.Decode(File(c.Name), W, H);
                Assert.AreEqual(Frames, decoded.Count, what);
                for (int k = 0; k < Frames; ++k)
                {
                    int shade = k;
                    double error = Media.MeanError(decoded[k], W, H, (x, y) => Media.Quadrant(x, y, W, H, shade));
                    Assert.IsTrue(error < 8, what + " frame " + k + ": mean error " + error);
                    Media.AreNear(Media.Quadrant(8, 8, W, H, k), Media.Pixel(decoded[k], W, 8, 8), 16, what + " top left");
                    Media.AreNear(Color.FromArgb(0, 0, 220), Media.Pixel(decoded[k], W, 8, 40), 16, what + " bottom left");
                }
            }
        }

        [Test]
        public void FramesOfAnotherSizeAreScaledToTheTarget()
        {
            using (var exporter = new ImageExporter())
            {
                Assert.IsTrue(exporter.Initialize(Settings(enCompressionType.WMV2, "scaled.wmv", 64, 48, 10)));
                exporter.AddStream(Media.Quadrants(32, 24, 0));
                exporter.AddStream(Media.Quadrants(128, 96, 1));
                exporter.Finish();
            }
            List<byte[]> decoded = Media.Decode(File("scaled.wmv"), 64, 48);
            Assert.AreEqual(2, decoded.Count);
            for (int k = 0; k < 2; ++k)
            {
                int shade = k;
                double error = Media.MeanError(decoded[k], 64, 48, (x, y) => Media.Quadrant(x, y, 64, 48, shade));
                Assert.IsTrue(error < 10, "frame " + k + ": mean error " + error);
            }
        }

        [Test]
        public void A640By480RecordingAt25FramesPerSecond()
        {
            // Durations 10^7 / 25 = 400000; the third frame starts at 800000 (0.08 s).
            using (var exporter = new ImageExporter())
            {
                Assert.IsTrue(exporter.Initialize(Settings(enCompressionType.H264, "vga.mp4", 640, 480, 25)));
                Assert.AreEqual(640u * 480u * 3840u, exporter.VIDEO_BIT_RATE);
                Assert.AreEqual(400000u, exporter.VIDEO_FRAME_DURATION);
                for (int k = 0; k < 3; ++k)
                {
                    Assert.AreEqual(400000L * k, NativeMethods.zqb_recorder_exporter_sample_time());
                    exporter.AddStream(Media.Quadrants(640, 480, k));
                }
                Assert.AreEqual(1200000L, NativeMethods.zqb_recorder_exporter_sample_time());
                exporter.Finish();
            }
            List<double[]> times = Media.FrameTimes(File("vga.mp4"));
            Assert.AreEqual(3, times.Count);
            Assert.AreClose(800000e-7, times[2][0], 1e-9, "third frame's time stamp");
            foreach (double[] t in times)
                Assert.AreClose(400000e-7, t[1], 1e-9, "frame duration");
            Assert.AreEqual("High", Media.ProbeStream(File("vga.mp4"))["profile"]);
        }

        [Test]
        public void SettingsTheWritersCannotTakeAreRefused()
        {
            System.IO.File.WriteAllText(File("kept.mp4"), "an older recording");
            var cases = new[]
            {
                new { What = "defaults", Info = new ImageFileInfo { CompressType = enCompressionType.H264, TargetPath = File("kept.mp4") } },
                new { What = "frame rate 0", Info = Settings(enCompressionType.H264, "kept.mp4", 64, 48, 0) },
                new { What = "frame rate -5", Info = Settings(enCompressionType.WMV1, "a.wmv", 64, 48, -5) },
                new { What = "width 0", Info = Settings(enCompressionType.WMV2, "a.wmv", 0, 48, 25) },
                new { What = "height -1", Info = Settings(enCompressionType.WMV2, "a.wmv", 64, -1, 25) },
                new { What = "odd width for H.264", Info = Settings(enCompressionType.H264, "kept.mp4", 65, 48, 25) },
                new { What = "odd width for WMV1", Info = Settings(enCompressionType.WMV1, "a.wmv", 63, 48, 25) },
                new { What = "no container", Info = Settings(enCompressionType.H264, "a.avi", 64, 48, 25) },
                new { What = "WMV in MP4", Info = Settings(enCompressionType.WMV1, "kept.mp4", 64, 48, 25) },
                new { What = "no folder", Info = Settings(enCompressionType.WMV1, "missing/a.wmv", 64, 48, 25) },
            };
            foreach (var c in cases)
            {
                using (var exporter = new ImageExporter())
                {
                    Assert.IsFalse(exporter.Initialize(c.Info), c.What);
                    Bitmap frame = Media.Quadrants(8, 8, 0);
                    Assert.Throws<InvalidOperationException>(() => exporter.AddStream(frame), c.What);
                    Assert.IsTrue(Media.IsDisposed(frame), c.What + ": the refused frame is disposed");
                    exporter.Finish();
                    exporter.Finish();
                }
            }
            Assert.AreEqual("an older recording", System.IO.File.ReadAllText(File("kept.mp4")));
            Assert.IsFalse(System.IO.File.Exists(File("a.wmv")));
            Assert.IsFalse(System.IO.File.Exists(File("a.avi")));
            Assert.Throws<ArgumentNullException>(() => new ImageExporter().Initialize(null));
            Assert.Throws<ArgumentNullException>(() => new ImageExporter().AddStream(null));
        }

        [Test]
        public void OneVideoIsRecordedAtATime()
        {
            using (var first = new ImageExporter())
            using (var second = new ImageExporter())
            {
                Assert.IsTrue(first.Initialize(Settings(enCompressionType.WMV1, "first.wmv", 32, 16, 10)));
                first.AddStream(Media.Quadrants(32, 16, 0));
                using (var third = new ImageExporter())  // does not reset the open recording's time
                    Assert.AreEqual(1000000L, NativeMethods.zqb_recorder_exporter_sample_time());
                Assert.IsFalse(second.Initialize(Settings(enCompressionType.WMV1, "second.wmv", 32, 16, 10)));
                Assert.IsFalse(first.Initialize(Settings(enCompressionType.WMV1, "again.wmv", 32, 16, 10)));
                first.AddStream(Media.Quadrants(32, 16, 1));
                second.Finish();  // not its recording
                first.AddStream(Media.Quadrants(32, 16, 2));
                first.Finish();
            }
            Assert.IsFalse(System.IO.File.Exists(File("second.wmv")));
            Assert.AreEqual("3", Media.ProbeStream(File("first.wmv"))["nb_read_frames"]);
        }
    }
}
