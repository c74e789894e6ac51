using System.Reflection;

[assembly: AssemblyTitle("KX.Models.Post.NativeMathLib")]
[assembly: AssemblyDescription("Modal-results placeholder for the host application")]
[assembly: AssemblyVersion("1.0.0.0")]
