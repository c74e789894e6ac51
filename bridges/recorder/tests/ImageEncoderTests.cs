// The recorder facade: the writer chosen by the compression type (the GIF
// writer with its frame-rate notice, the host's AVI writer through its
// stand-in, the video exporter), frames disposed after each call, the
// settings it refuses before touching a file, calls outside a recording,
// and the default notifier, which must not wait for a click without a display.
using System;
using System.Collections.Generic;
using System.Drawing;
using System.IO;
using System.Linq;
using KX.Zanquil.Post.ImageRecording;
using KX.Zanquil.Post.Recording;
using Zq.Testing;

namespace Zq.Bridges.Tests
{
    sealed class CapturingNotifier : INotifier
    {
        public readonly List<string[]> Shown = new List<string[]>();

        public void Show(string text, string caption)
        {
            Shown.Add(new[] { text, caption });
        }
    }

    [TestFixture]
    public class ImageEncoderTests : RecordingFixture
    {
        CapturingNotifier m_notices;

        protected override void SetUpMore()
        {
            m_notices = new CapturingNotifier();
            ImageEncoder.Notifier = m_notices;
        }

        protected override void TearDownMore()
        {
            ImageEncoder.Notifier = null;
        }

        ImageFileInfo Settings(enCompressionType type, string name, int w, int h, int fps)
        {
            return new ImageFileInfo { CompressType = type, TargetPath = File(name), TargetResX = w, TargetResY = h, FRate = fps };
        }

        [Test]
        public void GifAbove10FramesPerSecondShowsTheNoticeOnceAndRecords()
        {
            var encoder = new ImageEncoder();
            Assert.IsTrue(encoder.Initialize(Settings(enCompressionType.GIF, "fast.gif", -1, -1, 12)));
            var frames = new[] { Media.Quadrants(16, 12, 0), Media.Quadrants(16, 12, 1) };
            foreach (Bitmap f in frames)
                encoder.AddRecording(f);
            encoder.Finish();
            Assert.AreEqual(1, m_notices.Shown.Count);
            Assert.AreEqual("GIF format supports frame rate up to 10.", m_notices.Shown[0][0]);
            Assert.AreEqual("Information", m_notices.Shown[0][1]);
            Assert.IsTrue(frames.All(Media.IsDisposed), "frames are disposed");

            GifFile g = GifFile.Read(System.IO.File.ReadAllBytes(File("fast.gif")));
            Assert.AreEqual(2, g.Images.Count);
            Assert.AreEqual(8, g.Images[1].Delay, "1/12 s = 83 ms = 8 hundredths");
            Assert.IsTrue(g.Trailer);
            Assert.AreEqual(2, Media.Decode(File("fast.gif"), 16, 12).Count);

            encoder = new ImageEncoder();
            Assert.IsTrue(encoder.Initialize(Settings(enCompressionType.GIF, "ten.gif", 0, 0, 10)));
            encoder.Finish();
            Assert.AreEqual(1, m_notices.Shown.Count, "no notice at 10 frames per second");
            Assert.AreEqual(1L, new FileInfo(File("ten.gif")).Length);
        }

        [Test]
        public void AviGoesToTheHostWriter()
        {
            int before = AviWriter.Created.Count;
            var encoder = new ImageEncoder();
            Assert.IsTrue(encoder.Initialize(Settings(enCompressionType.NoCompression, "clip.avi", 8, 6, 25)));
            AviWriter writer = AviWriter.Created.Last();
            Assert.AreEqual(before + 1, AviWriter.Created.Count);
            Assert.AreEqual(File("clip.avi"), writer.FileName);
            Assert.AreEqual(25m, writer.FramesPerSecond);
            Assert.IsTrue(writer.EmitIndex1);
            AviWriter.VideoStream stream = writer.Streams.Single();
            Assert.AreEqual(8, stream.Encoder.Width);
            Assert.AreEqual(6, stream.Encoder.Height);
            Assert.IsTrue(stream.OwnsEncoder);
            Assert.AreEqual(8, stream.Width);
            Assert.AreEqual(6, stream.Height);

            for (int k = 0; k < 2; ++k)
            {
                Bitmap f = Media.Quadrants(8, 6, k);
                encoder.AddRecording(f);
                Assert.IsTrue(Media.IsDisposed(f));
            }
            Assert.AreEqual(2, stream.Frames.Count);
            Assert.AreEqual(Color.FromArgb(215, 0, 0).ToArgb(), stream.Frames[1].Pixels[0]);
            Assert.IsFalse(writer.IsClosed);
            encoder.Finish();
            Assert.IsTrue(writer.IsClosed);
            encoder.Finish();  // nothing left to close

            Bitmap late = Media.Quadrants(8, 6, 0);
            Assert.Throws<InvalidOperationException>(() => encoder.AddRecording(late));
            Assert.IsTrue(Media.IsDisposed(late));
            Assert.AreEqual(2, stream.Frames.Count);
        }

        [Test]
        public void VideoGoesToTheExporter()
        {
            var encoder = new ImageEncoder();
            Assert.IsTrue(encoder.Initialize(Settings(enCompressionType.H264, "clip.mp4", 32, 24, 15)));
            Assert.IsFalse(encoder.Initialize(Settings(enCompressionType.H264, "other.mp4", 32, 24, 15)),
                           "one recording per encoder");
            for (int k = 0; k < 3; ++k)
                encoder.AddRecording(Media.Quadrants(32, 24, k));
            encoder.Finish();
            Dictionary<string, string> stream = Media.ProbeStream(File("clip.mp4"));
            Assert.AreEqual("h264", stream["codec_name"]);
            Assert.AreEqual("3", stream["nb_read_frames"]);
            Assert.AreEqual("15/1", stream["r_frame_rate"]);
            Assert.IsFalse(System.IO.File.Exists(File("other.mp4")));
        }

        [Test]
        public void RefusedSettingsTouchNoFile()
        {
            System.IO.File.WriteAllText(File("kept.gif"), "an older animation");
            System.IO.File.WriteAllText(File("kept.mp4"), "an older recording");
            int writers = AviWriter.Created.Count;
            var cases = new[]
            {
                new { What = "GIF at 0", Info = Settings(enCompressionType.GIF, "kept.gif", 16, 16, 0) },
                new { What = "GIF by default", Info = new ImageFileInfo { CompressType = enCompressionType.GIF, TargetPath = File("kept.gif") } },
                new { What = "AVI at -1", Info = Settings(enCompressionType.NoCompression, "a.avi", 16, 16, -1) },
                new { What = "AVI by default", Info = new ImageFileInfo { TargetPath = File("a.avi") } },
                new { What = "AVI of width 0", Info = Settings(enCompressionType.NoCompression, "a.avi", 0, 16, 25) },
                new { What = "H.264 by default", Info = new ImageFileInfo { CompressType = enCompressionType.H264, TargetPath = File("kept.mp4") } },
                new { What = "odd H.264", Info = Settings(enCompressionType.H264, "kept.mp4", 33, 17, 25) },
            };
            foreach (var c in cases)
            {
                var encoder = new ImageEncoder();
                Assert.IsFalse(encoder.Initialize(c.Info), c.What);
                Bitmap frame = Media.Quadrants(8, 8, 0);
                Assert.Throws<InvalidOperationException>(() => encoder.AddRecording(frame), c.What);
                Assert.IsTrue(Media.IsDisposed(frame), c.What);
                encoder.Finish();
            }
            Assert.AreEqual(writers, AviWriter.Created.Count, "no AVI writer was created");
            Assert.AreEqual("an older animation", System.IO.File.ReadAllText(File("kept.gif")));
            Assert.AreEqual("an older recording", System.IO.File.ReadAllText(File("kept.mp4")));
            Assert.AreEqual(0, m_notices.Shown.Count);
            Assert.Throws<InvalidOperationException>(() => new ImageEncoder().AddRecording(null));
            Assert.Throws<ArgumentNullException>(() => new ImageEncoder().Initialize(null));
        }

        [Test]
        public void DefaultNotifierWithoutADisplayWritesTheNoticeAndReturns()
        {
            ImageEncoder.Notifier = null;
            Assert.IsTrue(ImageEncoder.Notifier is MessageBoxNotifier);
            string display = Environment.GetEnvironmentVariable("DISPLAY");
            string wayland = Environment.GetEnvironmentVariable("WAYLAND_DISPLAY");
            TextWriter error = Console.Error;
            var captured = new StringWriter();
            try
            {
                Environment.SetEnvironmentVariable("DISPLAY", null);
                Environment.SetEnvironmentVariable("WAYLAND_DISPLAY", null);
                Console.SetError(captured);
                var encoder = new ImageEncoder();
                Assert.IsTrue(encoder.Initialize(Settings(enCompressionType.GIF, "headless.gif", -1, -1, 25)));
                encoder.Finish();
            }
            finally
            {
                Console.SetError(error);
                Environment.SetEnvironmentVariable("DISPLAY", display);
                Environment.SetEnvironmentVariable("WAYLAND_DISPLAY", wayland);
            }
            Assert.AreEqual("Information: GIF format supports frame rate up to 10." + Environment.NewLine,
                            captured.ToString());
        }
    }
}
