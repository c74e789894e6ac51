using System.Reflection;
using System.Runtime.CompilerServices;

[assembly: AssemblyTitle("KX.Models.Post.PostSlv")]
[assembly: AssemblyDescription("The post-solver for the host application: contours, plots, contact mapping, fatigue, HPC merge and kinematics")]
[assembly: AssemblyVersion("1.0.0.0")]
// The managed tests also call the shim's declarations directly.
[assembly: InternalsVisibleTo("KX.Models.Post.PostSlv.Tests")]
