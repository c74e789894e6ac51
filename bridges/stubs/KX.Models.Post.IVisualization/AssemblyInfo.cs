// Stand-in for the host assembly KX.Models.Post.IVisualization: referenced by the post-solver bridge, no member used.
using System.Reflection;

[assembly: AssemblyTitle("KX.Models.Post.IVisualization")]
