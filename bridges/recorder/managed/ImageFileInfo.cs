// Settings of one recording and the enumerations they use.
using System.ComponentModel;

namespace KX.Zanquil.Post.ImageRecording
{
    // Writer and format of a recording; the description is the file extension.
    public enum enCompressionType
    {
        [Description("avi")] NoCompression = 0,
        [Description("wmv")] WMV1 = 1,
        [Description("wmv")] WMV2 = 2,
        [Description("mp4")] H264 = 3,
        [Description("gif")] GIF = 4,
    }

    public enum enH264VProfile
    {
        Min = 0,
        Mid = 1,
        Max = 2,
    }

    // Subtypes of the video exporter's sink writer (native/sink_writer.h).
    public enum enVideoFormat : uint
    {
        Base = 0,
        RGB32 = 1,
        WMV1 = 2,
        WMV2 = 3,
        H264 = 4,
    }

    public class ImageFileInfo
    {
        public int TargetResX = -1;   // frame width of the output, pixels
        public int TargetResY = -1;   // frame height, pixels
        public int FRate = -1;        // frames per second
        public string TargetPath = "";
        public enH264VProfile Profile = enH264VProfile.Max;  // kept for the host; no writer reads it
        public enCompressionType CompressType = enCompressionType.NoCompression;
    }
}
