// Demo of the unit bridge from managed code: loads the sample unit table,
// converts between the mks and mmks presets and a custom system, converts
// temperatures with their offsets and stores a unit system in a binary
// archive. Numbers print in the invariant culture. Usage: mono zq_unit_demo.exe DATA_DIR (the examples/data folder).
using System;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using KX.Models.Post.Unit;

static class UnitDemo
{
    static int Main(string[] args)
    {
        if (args.Length != 1)
        {
            Console.Error.WriteLine("usage: zq_unit_demo.exe DATA_DIR");
            return 2;
        }
        CultureInfo.DefaultThreadCurrentCulture = CultureInfo.InvariantCulture;
        CultureInfo.CurrentCulture = CultureInfo.InvariantCulture;
        Console.WriteLine("== Units from managed code (KX.Models.Post.Unit on Mono) ==");
        Unit.Initialize(Path.Combine(args[0], "units", "units.xml"));
        using (var mks = new Unit(UnitType.mks))
        using (var mmks = new Unit(UnitType.mmks))
        using (var toMmks = new Unit.ConvertFactor(mks, mmks))
        {
            Console.WriteLine("presets     mks {0} {1} {2} {3}, mmks {4} {5} {6} {7}", mks.Length, mks.Mass, mks.Time,
                              mks.Force, mmks.Length, mmks.Mass, mmks.Time, mmks.Force);
            Console.WriteLine("length      1 m          = {0} mm", toMmks["L"]);
            Console.WriteLine("stress      1 N/m^2      = {0} N/mm^2", toMmks["F/L^2"]);
            Console.WriteLine("stiffness   1 N/m        = {0} N/mm", toMmks["F/L"]);

            using (var model = new Unit(mmks))
            {
                model.Mass = "tonne";
                using (var toModel = new Unit.ConvertFactor(mks, model))
                {
                    Console.WriteLine("density     7850 kg/m^3  = {0} tonne/mm^3 (mm, tonne, sec, N)",
                                      7850.0 * toModel["M/L^3"]);
                    Console.WriteLine("consistency UCF(mm, tonne, sec, N) = {0}", toModel.ToUCF);
                }
            }

            using (var celsius = new Unit(UnitType.mks))
            using (var fahrenheit = new Unit(UnitType.mks))
            {
                celsius.Temperature = "\u00B0C";
                fahrenheit.Temperature = "\u00B0F";
                using (var c2f = new Unit.ConvertFactor(celsius, fahrenheit))
                    Console.WriteLine("temperature 100 degC     = {0} degF", c2f.CalculateShiftingUnit("K", 100.0));
            }

            var formatter = new BinaryFormatter();
            using (var stream = new MemoryStream())
            {
                formatter.Serialize(stream, mmks);
                stream.Position = 0;
                using (var back = (Unit)formatter.Deserialize(stream))
                    Console.WriteLine("archive     {0} bytes, read back equal to mmks: {1}", stream.Length, back == mmks);
            }
        }
        return 0;
    }
}
