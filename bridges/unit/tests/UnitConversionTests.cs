// Conversions over the unit table of UnitTable: factors of one type, of all
// types and of unit expressions, affine temperatures, unit consistency
// factors, and the private copies of a conversion object. Expected values
// are the table's definitions combined by hand.
using System;
using System.Linq;
using KX.Models.Post.Unit;
using Zq.Testing;

namespace Zq.Bridges.Tests
{
    [TestFixture]
    public class UnitConversionTests
    {
        const double Tol = 1e-14;

        [SetUp]
        public void LoadTable()
        {
            UnitTable.Load();
        }

        [Test]
        public void ExpressionFactorsBetweenPresets()
        {
            var cases = new[]
            {
                // from, to, expression, factor (a value in from units times it is in to units)
                Tuple.Create(UnitType.mks, UnitType.mmks, "L", 1000.0),
                Tuple.Create(UnitType.mks, UnitType.mmks, "F/L^2", 1e-6),    // Pa -> N/mm^2
                Tuple.Create(UnitType.mks, UnitType.mmks, "M/L^3", 1e-9),    // kg/m^3 -> kg/mm^3
                Tuple.Create(UnitType.mks, UnitType.mmks, "F*L", 1000.0),    // N m -> N mm
                Tuple.Create(UnitType.mmks, UnitType.mks, "F/L^2", 1e6),
                Tuple.Create(UnitType.mks, UnitType.ips, "L", 1 / UnitTable.Inch),
                Tuple.Create(UnitType.mks, UnitType.ips, "F", 1 / UnitTable.PoundForce),
                Tuple.Create(UnitType.mks, UnitType.ips, "M", 1 / UnitTable.Pound),
                Tuple.Create(UnitType.mks, UnitType.ips, "W/T", 1 / UnitTable.Btu),
                Tuple.Create(UnitType.ips, UnitType.mks, "F/L^2", UnitTable.PoundForce / (UnitTable.Inch * UnitTable.Inch)),
                Tuple.Create(UnitType.cgs, UnitType.mks, "F", 1e-5),
                Tuple.Create(UnitType.cgs, UnitType.mks, "M/L^3", 0.001 / (0.01 * 0.01 * 0.01)),
                Tuple.Create(UnitType.ips, UnitType.customize, "F/L^2", 1.0),  // same units, two objects
                Tuple.Create(UnitType.mks, UnitType.mmks, "", 1.0),           // no quantity letter
            };
            foreach (var c in cases)
            {
                using (var from = new Unit(c.Item1))
                using (var to = new Unit(c.Item2))
                using (var cf = new Unit.ConvertFactor(from, to))
                {
                    string what = c.Item1 + " -> " + c.Item2 + " " + c.Item3;
                    Assert.AreClose(c.Item4, cf[c.Item3], Tol, what);
                    Assert.AreClose(c.Item4, cf[c.Item3], Tol, what + " (cached)");
                }
            }
        }

        [Test]
        public void ConvertToOneTypeAndAllTypes()
        {
            using (var mks = new Unit(UnitType.mks))
            using (var mmks = new Unit(UnitType.mmks))
            using (var ips = new Unit(UnitType.ips))
            using (var empty = new Unit())
            {
                // value in this system = factor * value in the other
                Assert.AreClose(0.001, mks.ConvertTo(mmks, "L"), Tol);
                Assert.AreClose(1000.0, mmks.ConvertTo(mks, "L"), Tol);
                Assert.AreEqual(1.0, mks.ConvertTo(mks, "L"));
                Assert.AreClose(UnitTable.Inch, ips.get_Factor("L"), Tol);
                Assert.AreClose(UnitTable.Btu, ips.get_Factor("P"), Tol);

                var all = mks.ConvertTo(ips);
                Assert.AreSequenceEqual(new[] { "A", "F", "K", "L", "M", "P", "T", "W" }, all.Keys, "ascending codes");
                var expected = new[] { 1.0, 4.4482216152605, 1.0, UnitTable.Inch, UnitTable.Pound, UnitTable.Btu,
                                       1.0, UnitTable.Btu };
                for (int i = 0; i < expected.Length; ++i)
                    Assert.AreClose(expected[i], all.Values.ElementAt(i), Tol, all.Keys.ElementAt(i));

                Assert.AreEqual(0, empty.ConvertTo(mks).Count, "different sizes");
                Assert.AreEqual(0, mks.ConvertTo(empty).Count, "different sizes");
                Assert.AreEqual(0, empty.ConvertTo(new Unit()).Count, "both empty");
                Assert.Throws<ArgumentNullException>(() => mks.ConvertTo(null));
                Assert.Throws<ArgumentNullException>(() => mks.ConvertTo(null, "L"));
            }
        }

        [Test]
        public void TemperaturesConvertWithOffsets()
        {
            using (var celsius = new Unit(UnitType.mks))
            using (var fahrenheit = new Unit(UnitType.mks))
            using (var kelvin = new Unit(UnitType.mks))
            {
                fahrenheit.Temperature = "F";
                kelvin.Temperature = "K";
                using (var c2f = new Unit.ConvertFactor(celsius, fahrenheit))
                using (var f2c = new Unit.ConvertFactor(fahrenheit, celsius))
                using (var c2k = new Unit.ConvertFactor(celsius, kelvin))
                {
                    Assert.AreClose(212.0, c2f.CalculateShiftingUnit("K", 100.0), 1e-12);
                    Assert.AreClose(-40.0, c2f.CalculateShiftingUnit("K", -40.0), 1e-12);
                    Assert.AreClose(37.0, f2c.CalculateShiftingUnit("K", 98.6), 1e-12);
                    Assert.AreClose(273.15, c2k.CalculateShiftingUnit("K", 0.0), 1e-15);
                }
            }
        }

        [Test]
        public void UnitConsistencyFactors()
        {
            using (var mks = new Unit(UnitType.mks))
            using (var ips = new Unit(UnitType.ips))
            using (var cgs = new Unit(UnitType.cgs))
            using (var cf = new Unit.ConvertFactor(mks, ips))
            using (var cgsCf = new Unit.ConvertFactor(cgs, mks))
            {
                Assert.AreClose(1.0, cf.FromUCF, Tol);
                // lbf / (lb in) = 9.80665 / 0.0254 per second squared
                Assert.AreClose(9.80665 / UnitTable.Inch, cf.ToUCF, 1e-13);
                Assert.AreClose(1.0, cgsCf.FromUCF, 1e-13);  // dyne = g cm / s^2
            }
        }

        [Test]
        public void ConversionObjectKeepsCopiesOfItsUnitSystems()
        {
            var mks = new Unit(UnitType.mks);
            var mmks = new Unit(UnitType.mmks);
            var cf = new Unit.ConvertFactor(mks, mmks);
            mmks.Length = "cm";
            mks.Force = "lbf";
            Assert.AreClose(1000.0, cf["L"], Tol, "old target length");
            Assert.AreClose(1.0, cf["F"], Tol, "old source force");
            mks.Dispose();
            mmks.Dispose();
            Assert.AreClose(1e-6, cf["F/L^2"], Tol, "host systems disposed");

            using (var ips = new Unit(UnitType.ips))
            using (var fromIps = new Unit.ConvertFactor(ips, cf))
            {
                cf.Dispose();
                Assert.AreClose(UnitTable.Inch / 0.001, fromIps["L"], 1e-13, "in -> mm, target of cf");
                Assert.AreClose(UnitTable.PoundForce, fromIps["F"], 1e-13, "lbf -> N");
            }
        }

        [Test]
        public void MissingTableFileLoadsNothingAndThrowsNothing()
        {
            Unit.Initialize("/nonexistent/zqb-units.xml");
            Unit.Initialize(null);
            using (var mks = new Unit(UnitType.mks))
            using (var mmks = new Unit(UnitType.mmks))
            using (var cf = new Unit.ConvertFactor(mks, mmks))
                Assert.AreClose(1000.0, cf["L"], Tol, "the loaded table stays");
        }
    }
}
