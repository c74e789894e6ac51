using System.Reflection;
using System.Runtime.CompilerServices;

[assembly: AssemblyTitle("KX.Models.Post.Unit")]
[assembly: AssemblyDescription("Unit systems and conversion factors of the utility library for the host application")]
[assembly: AssemblyVersion("1.0.0.0")]
// The managed tests also call the shim's declarations directly.
[assembly: InternalsVisibleTo("KX.Models.Post.Unit.Tests")]
