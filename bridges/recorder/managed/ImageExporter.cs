// Video exporter: frames of the host become a WMV1, WMV2 or H.264 video
// through the shim's sink writer. The writer, its stream index and the time
// stamp of the next frame are process-wide (native/video_exporter.h), so one
// video is recorded at a time.
using System;
using System.Drawing;
using System.Drawing.Drawing2D;
using System.Drawing.Imaging;
using System.IO;
using Zq.Bridges.Interop;

namespace KX.Zanquil.Post.ImageRecording
{
    public class ImageExporter : IDisposable
    {
        uint m_video_bit_rate = 96225700;
        uint m_video_fps = 30;
        uint m_width = 640;
        uint m_height = 480;
        bool m_started;    // Initialize started the sink-writer layer; Finish shuts it down
        bool m_recording;  // this exporter holds the open recording

        public ImageExporter()
        {
            NativeMethods.zqb_recorder_exporter_reset_time();
        }

        public ImageFileInfo StreamInfo { get; private set; }
        public string SaveFilePath { get; private set; }

        public uint VIDEO_WIDTH { get { return m_width; } }
        public uint VIDEO_HEIGHT { get { return m_height; } }
        public uint VIDEO_FPS { get { return m_video_fps; } }
        public uint VIDEO_BIT_RATE { get { return m_video_bit_rate; } }
        // The frame period in units of 100 ns.
        public uint VIDEO_FRAME_DURATION { get { return 10000000u / m_video_fps; } }
        public enVideoFormat VIDEO_INPUT_FORMAT { get { return enVideoFormat.RGB32; } }

        public enVideoFormat VIDEO_ENCODING_FORMAT
        {
            get
            {
                if (StreamInfo == null)
                    return enVideoFormat.Base;
                switch (StreamInfo.CompressType)
                {
                    case enCompressionType.NoCompression: return enVideoFormat.Base;
                    case enCompressionType.WMV1: return enVideoFormat.WMV1;
                    case enCompressionType.WMV2: return enVideoFormat.WMV2;
                    default: return enVideoFormat.H264;
                }
            }
        }

        // Prepares the sink writer for aviFileInfo's path, size, rate and
        // compression type; false when any step fails. A frame rate or size
        // that is not positive, or a recording already open, is refused
        // before anything changes.
        public bool Initialize(ImageFileInfo aviFileInfo)
        {
            if (aviFileInfo == null)
                throw new ArgumentNullException("aviFileInfo");
            if (m_recording || aviFileInfo.FRate <= 0 || aviFileInfo.TargetResX <= 0 || aviFileInfo.TargetResY <= 0)
                return false;
            // 32-bit product with the frame rate as constructed (30): width x height x 3840, wrapping.
            m_video_bit_rate = unchecked((uint)aviFileInfo.TargetResY * (uint)aviFileInfo.TargetResX * m_video_fps * 128u);
            m_video_fps = (uint)aviFileInfo.FRate;
            m_width = (uint)aviFileInfo.TargetResX;
            m_height = (uint)aviFileInfo.TargetResY;
            StreamInfo = aviFileInfo;
            SaveFilePath = aviFileInfo.TargetPath;
            if (!m_started)
            {
                NativeMethods.zqb_recorder_startup();
                m_started = true;
            }
            var st = new ZqbStatus();
            int result;
            Shim.Check(NativeMethods.zqb_recorder_exporter_initialize(ref st, SaveFilePath, m_width, m_height,
                                                                      m_video_fps, m_video_bit_rate,
                                                                      (uint)VIDEO_ENCODING_FORMAT,
                                                                      (byte)(StreamInfo.CompressType == enCompressionType.H264 ? 1 : 0),
                                                                      out result), ref st);
            m_recording = result == 0;
            return m_recording;
        }

        // Writes one frame, scaled to the target size, and disposes bmp. A
        // frame the sink writer does not take is dropped and the time stamp
        // stays; InvalidOperationException without a successful Initialize.
        public void AddStream(Bitmap bmp)
        {
            if (bmp == null)
                throw new ArgumentNullException("bmp");
            try
            {
                if (!m_recording)
                    throw new InvalidOperationException("The video recording is not initialized.");
                int w = (int)m_width, h = (int)m_height;
                using (var frame = new Bitmap(w, h, PixelFormat.Format32bppArgb))
                {
                    // A bitmap of Mono's imaging library may have no resolution (0), which a bitmap cannot take.
                    if (bmp.HorizontalResolution > 0 && bmp.VerticalResolution > 0)
                        frame.SetResolution(bmp.HorizontalResolution, bmp.VerticalResolution);
                    using (Graphics g = Graphics.FromImage(frame))
                    {
                        g.PixelOffsetMode = PixelOffsetMode.None;
                        g.CompositingMode = CompositingMode.SourceCopy;
                        g.CompositingQuality = CompositingQuality.AssumeLinear;
                        g.DrawImage(bmp, new Rectangle(0, 0, w, h), 0, 0, bmp.Width, bmp.Height, GraphicsUnit.Pixel);
                    }
                    // Unless WMV1 or WMV2, the frame is flipped vertically: its rows go to
                    // the writer last to first (Mono's imaging library ignores RotateFlip's
                    // vertical flip).
                    bool flip = StreamInfo.CompressType != enCompressionType.WMV1 &&
                                StreamInfo.CompressType != enCompressionType.WMV2;
                    BitmapData data = frame.LockBits(new Rectangle(0, 0, w, h), ImageLockMode.ReadOnly,
                                                     PixelFormat.Format32bppArgb);
                    try
                    {
                        IntPtr rows = flip ? data.Scan0 + (h - 1) * data.Stride : data.Scan0;
                        long stride = flip ? -(long)data.Stride : data.Stride;
                        var st = new ZqbStatus();
                        int result;
                        Shim.Check(NativeMethods.zqb_recorder_exporter_write_frame(ref st, rows, stride, m_width,
                                                                                   m_height, m_video_fps, out result),
                                   ref st);
                    }
                    finally
                    {
                        frame.UnlockBits(data);
                    }
                }
            }
            finally
            {
                bmp.Dispose();
            }
        }

        // Completes the video file and shuts the sink-writer layer down.
        // IOException when the file could not be completed.
        public void Finish()
        {
            int result = 0;
            if (m_recording)
            {
                m_recording = false;
                result = NativeMethods.zqb_recorder_exporter_finish();
            }
            if (m_started)
            {
                m_started = false;
                NativeMethods.zqb_recorder_shutdown();
            }
            if (result != 0)
                throw new IOException("The video file \"" + SaveFilePath + "\" could not be completed (sink writer result " +
                                      result + ").");
        }

        // Releases nothing: Finish ends the recording.
        public void Dispose()
        {
        }
    }
}
