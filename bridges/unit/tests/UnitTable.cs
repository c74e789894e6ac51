// The unit table of the managed tests, written once per process into a
// temporary folder whose name is not ASCII (the path crosses the shim as
// UTF-16 and reaches the file system as UTF-8), and loaded with
// Unit.Initialize. Factors are exact definitions: 1 in = 0.0254 m,
// 1 lb = 0.45359237 kg, 1 lbf = 0.45359237 kg * 9.80665 m/s^2, 1 dyne = 1e-5 N,
// 1 Btu = 1055.05585262 J; C and F carry their offsets to kelvin.
using System;
using System.IO;
using KX.Models.Post.Unit;

namespace Zq.Bridges.Tests
{
    static class UnitTable
    {
        public const double Inch = 0.0254;
        public const double Pound = 0.45359237;
        public const double PoundForce = 0.45359237 * 9.80665;
        public const double Btu = 1055.05585262;

        const string Xml = @"<?xml version=""1.0"" encoding=""utf-8""?>
<UnitInfo>
  <Type name=""L""><Unit name=""m"" factor=""1""/><Unit name=""mm"" factor=""0.001""/>
    <Unit name=""cm"" factor=""0.01""/><Unit name=""in"" factor=""0.0254""/></Type>
  <Type name=""M""><Unit name=""kg"" factor=""1""/><Unit name=""g"" factor=""0.001""/>
    <Unit name=""lb"" factor=""0.45359237""/></Type>
  <Type name=""T""><Unit name=""sec"" factor=""1""/></Type>
  <Type name=""F""><Unit name=""N"" factor=""1""/><Unit name=""dyne"" factor=""1e-5""/>
    <Unit name=""lbf"" factor=""4.4482216152605""/></Type>
  <Type name=""A""><Unit name=""rad"" factor=""1""/></Type>
  <Type name=""K"" shifting=""true""><Unit name=""K"" factor=""1"" shift=""0""/>
    <Unit name=""C"" factor=""1"" shift=""273.15""/>
    <Unit name=""F"" factor=""0.55555555555555556"" shift=""255.37222222222222""/></Type>
  <Type name=""P""><Unit name=""W"" factor=""1""/><Unit name=""Btu/s"" factor=""1055.05585262""/></Type>
  <Type name=""W""><Unit name=""J"" factor=""1""/><Unit name=""Btu"" factor=""1055.05585262""/></Type>
</UnitInfo>
";

        static bool s_loaded;

        public static void Load()
        {
            if (s_loaded)
                return;
            string dir = Path.Combine(Path.GetTempPath(), "zqb-unit-\u00E9\u00DF-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(dir);
            try
            {
                string path = Path.Combine(dir, "units.xml");
                File.WriteAllText(path, Xml);
                Unit.Initialize(path);
            }
            finally
            {
                Directory.Delete(dir, true);
            }
            s_loaded = true;
        }
    }
}
