using System.Reflection;
using System.Runtime.CompilerServices;

[assembly: AssemblyTitle("KX.Zanquil.Post.ImageRecording")]
[assembly: AssemblyDescription("Records the host's frames as WMV or H.264 video, uncompressed AVI or animated GIF")]
[assembly: AssemblyVersion("1.0.0.0")]
// The managed tests also call the shim's declarations directly.
[assembly: InternalsVisibleTo("KX.Zanquil.Post.ImageRecording.Tests")]
