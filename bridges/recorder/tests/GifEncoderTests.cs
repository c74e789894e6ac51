// The animated GIF writer: the file's blocks (header, looping extension,
// control extensions with their delays, image descriptors, local colour
// tables, trailer) read back by a block walker, the frames decoded by
// FFmpeg's GIF decoder, and the calls it refuses.
using System;
using System.Collections.Generic;
using System.Drawing;
using System.IO;
using System.Linq;
using KX.Zanquil.Post.ImageRecording;
using Zq.Testing;

namespace Zq.Bridges.Tests
{
    // The blocks of a GIF file, walked from the header to the trailer.
    sealed class GifFile
    {
        public int ScreenWidth, ScreenHeight, ScreenPacked, Background, Aspect;
        public byte[] GlobalTable;
        public byte[] Loop;  // the NETSCAPE2.0 sub-block
        public readonly List<Image> Images = new List<Image>();
        public bool Trailer;

        public sealed class Image
        {
            public int ControlPacked, Delay, Transparent;
            public int X, Y, Width, Height, Packed;
            public byte[] LocalTable;
            public int CodeSize, DataBytes;
        }

        public static GifFile Read(byte[] b)
        {
            Assert.AreEqual("GIF89a", System.Text.Encoding.ASCII.GetString(b, 0, 6));
            var g = new GifFile
            {
                ScreenWidth = U16(b, 6), ScreenHeight = U16(b, 8), ScreenPacked = b[10], Background = b[11], Aspect = b[12],
            };
            int at = 13;
            if ((g.ScreenPacked & 0x80) != 0)
            {
                g.GlobalTable = b.Skip(at).Take(3 << ((g.ScreenPacked & 7) + 1)).ToArray();
                at += g.GlobalTable.Length;
            }
            Image pending = null;
            while (at < b.Length)
            {
                byte block = b[at];
                if (block == 0x3B)
                {
                    g.Trailer = at == b.Length - 1;
                    return g;
                }
                if (block == 0x21 && b[at + 1] == 0xFF)
                {
                    Assert.AreEqual(11, b[at + 2], "application block size");
                    Assert.AreEqual("NETSCAPE2.0", System.Text.Encoding.ASCII.GetString(b, at + 3, 11));
                    g.Loop = b.Skip(at + 14).Take(5).ToArray();
                    at += 19;
                    Assert.AreEqual(0, b[at - 1], "application extension terminator");
                }
                else if (block == 0x21 && b[at + 1] == 0xF9)
                {
                    Assert.AreEqual(4, b[at + 2], "graphic control block size");
                    pending = new Image { ControlPacked = b[at + 3], Delay = U16(b, at + 4), Transparent = b[at + 6] };
                    Assert.AreEqual(0, b[at + 7], "graphic control terminator");
                    at += 8;
                }
                else if (block == 0x2C)
                {
                    Image im = pending ?? new Image();
                    pending = null;
                    im.X = U16(b, at + 1);
                    im.Y = U16(b, at + 3);
                    im.Width = U16(b, at + 5);
                    im.Height = U16(b, at + 7);
                    im.Packed = b[at + 9];
                    at += 10;
                    if ((im.Packed & 0x80) != 0)
                    {
                        im.LocalTable = b.Skip(at).Take(3 << ((im.Packed & 7) + 1)).ToArray();
                        at += im.LocalTable.Length;
                    }
                    im.CodeSize = b[at++];
                    while (b[at] != 0)
                    {
                        im.DataBytes += b[at];
                        at += 1 + b[at];
                    }
                    ++at;
                    g.Images.Add(im);
                }
                else
                {
                    Assert.Fail("unexpected block 0x" + block.ToString("X2") + " at " + at);
                }
            }
            return g;
        }

        static int U16(byte[] b, int at)
        {
            return b[at] | (b[at + 1] << 8);
        }
    }

    [TestFixture]
    public class GifEncoderTests : RecordingFixture
    {
        // Writes the frames with AddStream at frate into a file; returns its bytes.
        byte[] Write(string name, int frate, params Bitmap[] frames)
        {
            var gif = new GifEncoder();
            Assert.IsTrue(gif.Initialize(frate, new FileStream(File(name), FileMode.Create)));
            foreach (Bitmap f in frames)
                using (f)
                    gif.AddStream(f);
            gif.Finish();
            return System.IO.File.ReadAllBytes(File(name));
        }

        [Test]
        public void FinishRightAfterInitializeWritesTheTrailerOnly()
        {
            CollectionEqual(new byte[] { 0x3B }, Write("empty.gif", 10));
        }

        [Test]
        public void DelayIsOneFrameInHundredthsRoundedThroughMilliseconds()
        {
            // 1/frate s in whole milliseconds (halves away from zero), then in
            // hundredths with halves to even: 10 -> 100 ms -> 10; 4 -> 250 -> 25;
            // 3 -> 333 -> 33; 8 -> 125 -> 12 (12.5 to even); 1 -> 1000 -> 100; 12 -> 83 -> 8.
            var cases = new[] { new[] { 10, 10 }, new[] { 4, 25 }, new[] { 3, 33 }, new[] { 8, 12 }, new[] { 1, 100 },
                                new[] { 12, 8 } };
            foreach (int[] c in cases)
            {
                byte[] bytes = Write("delay" + c[0] + ".gif", c[0], Media.Quadrants(8, 6, 0));
                // The header is 800 bytes; the control extension's delay follows its packed byte.
                Assert.AreEqual(c[1] & 0xFF, (int)bytes[804], "frame rate " + c[0]);
                Assert.AreEqual(c[1] >> 8, (int)bytes[805], "frame rate " + c[0]);
                Assert.AreEqual(c[1], GifFile.Read(bytes).Images[0].Delay, "frame rate " + c[0]);
            }
        }

        [Test]
        public void FramesOfOneSizeShareTheHeaderAndCarryLocalTables()
        {
            // Four colours per frame, so each frame's palette is its colours in
            // ascending 0xRRGGBB order, then black.
            byte[] bytes = Write("two.gif", 5, Media.Quadrants(16, 12, 0), Media.Quadrants(16, 12, 2));
            GifFile g = GifFile.Read(bytes);
            Assert.AreEqual(16, g.ScreenWidth);
            Assert.AreEqual(12, g.ScreenHeight);
            Assert.AreEqual(0xF7, g.ScreenPacked);
            Assert.AreEqual(0, g.Background);
            Assert.AreEqual(1, g.Aspect);
            CollectionEqual(new byte[] { 3, 1, 0, 0, 0 }, g.Loop);
            CollectionEqual(Palette(Color.FromArgb(0, 0, 220), Color.FromArgb(0, 200, 0), Color.FromArgb(230, 230, 230),
                                    Color.FromArgb(255, 0, 0)), g.GlobalTable);
            Assert.AreEqual(2, g.Images.Count);
            foreach (GifFile.Image im in g.Images)
            {
                Assert.AreEqual(0x08, im.ControlPacked, "disposal: restore to background");
                Assert.AreEqual(20, im.Delay);
                Assert.AreEqual(0, im.Transparent);
                Assert.AreEqual(0, im.X);
                Assert.AreEqual(0, im.Y);
                Assert.AreEqual(16, im.Width);
                Assert.AreEqual(12, im.Height);
                Assert.AreEqual(8, im.CodeSize);
            }
            Assert.AreEqual(7, g.Images[0].Packed);
            Assert.IsNull(g.Images[0].LocalTable);
            Assert.AreEqual(0xB7, g.Images[1].Packed);
            CollectionEqual(Palette(Color.FromArgb(0, 0, 220), Color.FromArgb(0, 200, 0), Color.FromArgb(175, 0, 0),
                                    Color.FromArgb(230, 230, 230)), g.Images[1].LocalTable);
            Assert.IsTrue(g.Trailer);

            List<byte[]> frames = Media.Decode(File("two.gif"), 16, 12);
            Assert.AreEqual(2, frames.Count);
            for (int k = 0; k < 2; ++k)
            {
                int shade = 2 * k;
                Assert.AreEqual(0.0, Media.MeanError(frames[k], 16, 12, (x, y) => Media.Quadrant(x, y, 16, 12, shade)),
                                "frame " + k);
            }
            List<double[]> times = Media.FrameTimes(File("two.gif"));
            Assert.AreEqual(2, times.Count);
            Assert.AreClose(0.2, times[0][1], 1e-9, "duration of 20 hundredths");
            Assert.AreClose(0.2, times[1][0], 1e-9, "second frame starts after the first");
        }

        [Test]
        public void AFrameOfAnotherSizeKeepsTheLogicalScreen()
        {
            byte[] bytes = Write("sizes.gif", 10, Media.Quadrants(16, 12, 0), Media.Quadrants(8, 4, 1));
            GifFile g = GifFile.Read(bytes);
            Assert.AreEqual(16, g.ScreenWidth);
            Assert.AreEqual(12, g.ScreenHeight);
            Assert.AreEqual(8, g.Images[1].Width);
            Assert.AreEqual(4, g.Images[1].Height);
            Assert.AreEqual(0, g.Images[1].X);
            Assert.AreEqual(0, g.Images[1].Y);
            List<byte[]> frames = Media.Decode(File("sizes.gif"), 16, 12);
            Assert.AreEqual(2, frames.Count);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x)
                    Assert.AreEqual(Media.Quadrant(x, y, 8, 4, 1).ToArgb(), Media.Pixel(frames[1], 16, x, y).ToArgb(),
                                    "pixel " + x + ", " + y);
        }

        [Test]
        public void AddFramePlacesTheImageAndRoundsItsDelay()
        {
            var gif = new GifEncoder();
            Assert.IsTrue(gif.Initialize(10, new FileStream(File("placed.gif"), FileMode.Create)));
            using (Bitmap a = Media.Quadrants(16, 12, 0))
            using (Bitmap b = Media.Quadrants(4, 4, 0))
            {
                gif.AddFrame(a, 0, 0, TimeSpan.FromTicks(350000));   // 35 ms: 3.5 -> 4
                gif.AddFrame(b, 5, 3, TimeSpan.FromTicks(450000));   // 45 ms: 4.5 -> 4
            }
            gif.Finish();
            GifFile g = GifFile.Read(System.IO.File.ReadAllBytes(File("placed.gif")));
            Assert.AreEqual(4, g.Images[0].Delay);
            Assert.AreEqual(4, g.Images[1].Delay);
            Assert.AreEqual(5, g.Images[1].X);
            Assert.AreEqual(3, g.Images[1].Y);
        }

        [Test]
        public void ManyColoursDecodeWithinTheirPaletteBox()
        {
            // 64 x 64 colours (4x, 4y, 128): the median cut leaves boxes of
            // 4 x 4 colours whose mean lies at most 6 from each of them.
            Func<int, int, Color> gradient = (x, y) => Color.FromArgb(4 * x, 4 * y, 128);
            Write("gradient.gif", 10, Media.Paint(64, 64, gradient));
            byte[] frame = Media.Decode(File("gradient.gif"), 64, 64).Single();
            int worst = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                {
                    Color d = Media.Pixel(frame, 64, x, y), e = gradient(x, y);
                    worst = Math.Max(worst, Math.Max(Math.Abs(d.R - e.R), Math.Max(Math.Abs(d.G - e.G), Math.Abs(d.B - e.B))));
                }
            Assert.AreEqual(6, worst);
        }

        [Test]
        public void RefusedCalls()
        {
            var gif = new GifEncoder();
            using (var stream = new MemoryStream())
            {
                Assert.IsFalse(gif.Initialize(0, stream), "frame rate 0");
                Assert.IsFalse(gif.Initialize(-1, stream), "frame rate -1");
                using (Bitmap f = Media.Quadrants(4, 4, 0))
                {
                    Assert.Throws<InvalidOperationException>(() => gif.AddStream(f));
                    Assert.Throws<InvalidOperationException>(() => gif.Finish());
                    Assert.Throws<ArgumentNullException>(() => gif.Initialize(10, null));
                    Assert.IsTrue(gif.Initialize(10, stream));
                    Assert.Throws<ArgumentOutOfRangeException>(() => gif.AddFrame(f, -1, 0, TimeSpan.Zero));
                    Assert.Throws<ArgumentOutOfRangeException>(() => gif.AddFrame(f, 0, 65536, TimeSpan.Zero));
                    Assert.Throws<ArgumentNullException>(() => gif.AddFrame(null, 0, 0, TimeSpan.Zero));
                    Assert.AreEqual(0L, stream.Length, "nothing written by refused frames");
                }
            }
        }

        // A stream whose flush fails, as a full disk makes a file's flush fail.
        sealed class FullDiskStream : MemoryStream
        {
            public bool Closed;

            public override void Flush()
            {
                throw new IOException("Disk full.");
            }

            protected override void Dispose(bool disposing)
            {
                Closed = true;
                base.Dispose(disposing);
            }
        }

        [Test]
        public void AFinishThatCannotWriteStillClosesTheStream()
        {
            var stream = new FullDiskStream();
            var gif = new GifEncoder();
            Assert.IsTrue(gif.Initialize(10, stream));
            using (Bitmap f = Media.Quadrants(4, 4, 0))
                gif.AddStream(f);
            var e = Assert.Throws<IOException>(() => gif.Finish());
            Assert.AreEqual("Disk full.", e.Message);
            Assert.IsTrue(stream.Closed, "the stream is closed");
        }

        // A file left open with bytes it could not write retries them in its
        // finalizer, whose exception ends the process.
        [Test]
        public void AGifOnAFullDiskFailsItsFinishAndLeavesNothingForTheFinalizer()
        {
            if (!System.IO.File.Exists("/dev/full"))
                return;
            var encoder = new ImageEncoder();
            var info = new ImageFileInfo { TargetPath = "/dev/full", FRate = 10, CompressType = enCompressionType.GIF };
            Assert.IsTrue(encoder.Initialize(info));
            encoder.AddRecording(Media.Quadrants(4, 4, 0));
            Assert.Throws<IOException>(() => encoder.Finish());
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        static byte[] Palette(params Color[] colors)
        {
            var table = new byte[768];
            for (int i = 0; i < colors.Length; ++i)
            {
                table[3 * i] = colors[i].R;
                table[3 * i + 1] = colors[i].G;
                table[3 * i + 2] = colors[i].B;
            }
            return table;
        }

        static void CollectionEqual(byte[] expected, byte[] actual)
        {
            Assert.AreSequenceEqual(expected, actual);
        }
    }
}
