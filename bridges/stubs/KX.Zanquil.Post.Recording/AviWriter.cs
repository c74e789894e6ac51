// Stand-in for the host's AVI-writing assembly: the writer, the uncompressed
// encoder and the video stream with the members the recorder calls. It
// writes no file; it keeps what it was given (the writer's settings, each
// frame's size and pixels, whether it was closed) for the tests, and refuses
// what a real writer cannot take: a frame rate or frame size that is not
// positive, and frames after Close.
using System;
using System.Collections.Generic;
using System.Drawing;

namespace KX.Zanquil.Post.Recording
{
    public interface IAviVideoStream
    {
        // Adds one frame; the stream copies what it needs during the call.
        void AddStream(Bitmap frame);
    }

    public sealed class UncompressedVideoEncoder
    {
        public UncompressedVideoEncoder(int width, int height)
        {
            if (width <= 0 || height <= 0)
                throw new ArgumentOutOfRangeException(width <= 0 ? "width" : "height");
            Width = width;
            Height = height;
        }

        public int Width { get; private set; }
        public int Height { get; private set; }
    }

    public sealed class AviWriter
    {
        // The writers created in this process, oldest first.
        public static readonly List<AviWriter> Created = new List<AviWriter>();

        public AviWriter(string fileName, decimal framesPerSecond, bool emitIndex1)
        {
            if (fileName == null)
                throw new ArgumentNullException("fileName");
            if (framesPerSecond <= 0)
                throw new ArgumentOutOfRangeException("framesPerSecond");
            FileName = fileName;
            FramesPerSecond = framesPerSecond;
            EmitIndex1 = emitIndex1;
            Streams = new List<VideoStream>();
            Created.Add(this);
        }

        public string FileName { get; private set; }
        public decimal FramesPerSecond { get; private set; }
        public bool EmitIndex1 { get; private set; }
        public bool IsClosed { get; private set; }
        public List<VideoStream> Streams { get; private set; }

        public IAviVideoStream AddEncodingVideoStream(UncompressedVideoEncoder encoder, bool ownsEncoder, int width,
                                                      int height)
        {
            if (encoder == null)
                throw new ArgumentNullException("encoder");
            if (width <= 0 || height <= 0)
                throw new ArgumentOutOfRangeException(width <= 0 ? "width" : "height");
            var stream = new VideoStream(this, encoder, ownsEncoder, width, height);
            Streams.Add(stream);
            return stream;
        }

        public void Close()
        {
            IsClosed = true;
        }

        public sealed class VideoStream : IAviVideoStream
        {
            readonly AviWriter m_writer;

            internal VideoStream(AviWriter writer, UncompressedVideoEncoder encoder, bool ownsEncoder, int width,
                                 int height)
            {
                m_writer = writer;
                Encoder = encoder;
                OwnsEncoder = ownsEncoder;
                Width = width;
                Height = height;
                Frames = new List<Frame>();
            }

            public UncompressedVideoEncoder Encoder { get; private set; }
            public bool OwnsEncoder { get; private set; }
            public int Width { get; private set; }
            public int Height { get; private set; }
            public List<Frame> Frames { get; private set; }

            public void AddStream(Bitmap frame)
            {
                if (frame == null)
                    throw new ArgumentNullException("frame");
                if (m_writer.IsClosed)
                    throw new ObjectDisposedException("AviWriter");
                var pixels = new int[frame.Width * frame.Height];
                for (int y = 0; y < frame.Height; ++y)
                    for (int x = 0; x < frame.Width; ++x)
                        pixels[y * frame.Width + x] = frame.GetPixel(x, y).ToArgb();
                Frames.Add(new Frame { Width = frame.Width, Height = frame.Height, Pixels = pixels });
            }
        }

        // One frame as the stream received it: ARGB values row by row, top first.
        public sealed class Frame
        {
            public int Width;
            public int Height;
            public int[] Pixels;
        }
    }
}
