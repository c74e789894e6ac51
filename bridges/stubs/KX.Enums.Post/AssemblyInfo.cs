// Stand-in for the host assembly KX.Enums.Post: referenced by the post-solver bridge, no member used.
using System.Reflection;

[assembly: AssemblyTitle("KX.Enums.Post")]
