// The recorder the host uses: takes the settings of a recording, chooses the
// writer by the compression type (the video exporter, the host's AVI writer
// or the animated GIF writer), hands it each frame and closes it.
using System;
using System.Drawing;
using System.IO;
using KX.Zanquil.Post.Recording;

namespace KX.Zanquil.Post.ImageRecording
{
    public class ImageEncoder
    {
        const string GifRateText = "GIF format supports frame rate up to 10.";
        const string GifRateCaption = "Information";

        static INotifier s_notifier = new MessageBoxNotifier();

        ImageExporter _videoExporter;
        AviWriter _videoAVIWriter;
        IAviVideoStream _videoAVIExporter;
        GifEncoder _gifExporter;
        ImageFileInfo _StreamInfo;
        bool m_recording;  // Initialize succeeded and Finish has not run

        // Shows the recorder's notices; null restores the default (a message
        // box where there is a display, standard error otherwise).
        public static INotifier Notifier
        {
            get { return s_notifier; }
            set { s_notifier = value ?? new MessageBoxNotifier(); }
        }

        // Opens the writer of StreamInfo.CompressType; false when it cannot
        // record. A frame rate that is not positive, a size that is not
        // positive for the AVI and video writers, and a second Initialize
        // while a recording is open are refused before any file is touched.
        public bool Initialize(ImageFileInfo StreamInfo)
        {
            if (StreamInfo == null)
                throw new ArgumentNullException("StreamInfo");
            if (m_recording || StreamInfo.FRate <= 0)
                return false;
            _StreamInfo = StreamInfo;
            switch (StreamInfo.CompressType)
            {
                case enCompressionType.GIF:
                {
                    _gifExporter = new GifEncoder();
                    var stream = new FileStream(StreamInfo.TargetPath, FileMode.Create);
                    if (StreamInfo.FRate > 10)
                        s_notifier.Show(GifRateText, GifRateCaption);
                    m_recording = _gifExporter.Initialize(StreamInfo.FRate, stream);
                    break;
                }
                case enCompressionType.NoCompression:
                {
                    if (StreamInfo.TargetResX <= 0 || StreamInfo.TargetResY <= 0)
                        return false;
                    _videoAVIWriter = new AviWriter(StreamInfo.TargetPath, StreamInfo.FRate, true);
                    var encoder = new UncompressedVideoEncoder(StreamInfo.TargetResX, StreamInfo.TargetResY);
                    _videoAVIExporter = _videoAVIWriter.AddEncodingVideoStream(encoder, true, StreamInfo.TargetResX,
                                                                               StreamInfo.TargetResY);
                    m_recording = true;
                    break;
                }
                default:
                {
                    _videoExporter = new ImageExporter();
                    m_recording = _videoExporter.Initialize(StreamInfo);
                    if (!m_recording)
                        _videoExporter.Finish();  // shuts the sink-writer layer down again
                    break;
                }
            }
            return m_recording;
        }

        // Hands the frame to the writer, then disposes it (also when the call
        // fails). InvalidOperationException without an open recording.
        public void AddRecording(Bitmap bitmaps)
        {
            try
            {
                if (!m_recording)
                    throw new InvalidOperationException("No recording is open: Initialize did not succeed or Finish has run.");
                switch (_StreamInfo.CompressType)
                {
                    case enCompressionType.GIF: _gifExporter.AddStream(bitmaps); break;
                    case enCompressionType.NoCompression: _videoAVIExporter.AddStream(bitmaps); break;
                    default: _videoExporter.AddStream(bitmaps); break;
                }
            }
            finally
            {
                if (bitmaps != null)
                    bitmaps.Dispose();
            }
        }

        // Completes the file; nothing happens without an open recording.
        public void Finish()
        {
            if (!m_recording)
                return;
            m_recording = false;
            switch (_StreamInfo.CompressType)
            {
                case enCompressionType.GIF: _gifExporter.Finish(); break;
                case enCompressionType.NoCompression: _videoAVIWriter.Close(); break;
                default: _videoExporter.Finish(); break;
            }
        }
    }
}
