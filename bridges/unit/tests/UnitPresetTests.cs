// Presets of Unit(UnitType), the eight quantity properties and the indexer,
// and what crosses the shim as text.
using System;
using KX.Models.Post.Unit;
using Zq.Testing;

namespace Zq.Bridges.Tests
{
    [TestFixture]
    public class UnitPresetTests
    {
        static readonly string[] Codes = { "L", "M", "T", "F", "A", "K", "P", "W" };

        static string[] Properties(Unit u)
        {
            return new[] { u.Length, u.Mass, u.Time, u.Force, u.Angle, u.Temperature, u.Power, u.Work };
        }

        [Test]
        public void PresetsHoldTheirUnitsThroughPropertiesAndIndexer()
        {
            var cases = new[]
            {
                Tuple.Create(UnitType.mks, new[] { "m", "kg", "sec", "N", "rad", "C", "W", "J" }),
                Tuple.Create(UnitType.mmks, new[] { "mm", "kg", "sec", "N", "rad", "C", "W", "J" }),
                Tuple.Create(UnitType.cgs, new[] { "cm", "g", "sec", "dyne", "rad", "C", "W", "J" }),
                Tuple.Create(UnitType.ips, new[] { "in", "lb", "sec", "lbf", "rad", "C", "Btu/s", "Btu" }),
                Tuple.Create(UnitType.customize, new[] { "in", "lb", "sec", "lbf", "rad", "C", "Btu/s", "Btu" }),
            };
            foreach (var c in cases)
            {
                using (var u = new Unit(c.Item1))
                {
                    Assert.AreSequenceEqual(c.Item2, Properties(u), c.Item1.ToString());
                    for (int i = 0; i < Codes.Length; ++i)
                    {
                        Assert.AreEqual(c.Item2[i], u[Codes[i]], c.Item1 + " " + Codes[i]);
                        Assert.IsTrue(u.IsContain(Codes[i]), c.Item1 + " " + Codes[i]);
                    }
                    Assert.IsFalse(u.IsContain("X"), c.Item1.ToString());
                }
            }
            using (var a = new Unit(UnitType.customize))
            using (var b = new Unit(UnitType.ips))
                Assert.IsTrue(a == b, "customize is ips");
            Assert.AreSequenceEqual(new[] { 0, 1, 2, 3, 4 },
                            new[] { (int)UnitType.mks, (int)UnitType.mmks, (int)UnitType.cgs, (int)UnitType.ips,
                                    (int)UnitType.customize }, "enumeration values");
        }

        [Test]
        public void UnknownPresetValuesThrowNotImplemented()
        {
            foreach (int value in new[] { 5, -1, int.MaxValue, int.MinValue })
                Assert.Throws<NotImplementedException>(() => new Unit((UnitType)value), value.ToString());
        }

        [Test]
        public void PropertiesWriteTheirCodes()
        {
            using (var u = new Unit())
            {
                u.Length = "1";
                u.Mass = "2";
                u.Time = "3";
                u.Force = "4";
                u.Angle = "5";
                u.Temperature = "6";
                u.Power = "7";
                u.Work = "8";
                for (int i = 0; i < Codes.Length; ++i)
                    Assert.AreEqual((i + 1).ToString(), u[Codes[i]], Codes[i]);
            }
        }

        [Test]
        public void EmptySystemAndDefaultsOfDeserialization()
        {
            using (var u = new Unit())
            {
                foreach (string code in Codes)
                {
                    Assert.IsFalse(u.IsContain(code), code);
                    Assert.AreEqual("", u[code], code);
                }
                u.OnDeserialization();
                Assert.AreSequenceEqual(new[] { "", "", "", "", "", "C", "W", "J" }, Properties(u));
                Assert.IsFalse(u.IsContain("L"));
                Assert.IsTrue(u.IsContain("K") && u.IsContain("P") && u.IsContain("W"));
            }
        }

        // Managed strings reach the native side up to their first zero
        // character, null as empty, and come back unchanged (surrogate pairs
        // and lone surrogates included).
        [Test]
        public void TextCrossesTheShimAsTheNativeSideSeesIt()
        {
            var cases = new[]
            {
                // set type, set name, read type, name read back
                new[] { "L", "mm\0xyz", "L", "mm" },
                new[] { "L\0junk", "km", "L", "km" },
                new[] { "L", null, "L", "" },
                new[] { null, "x", "", "x" },
                new[] { "K", "\u00B0C", "K", "\u00B0C" },
                new[] { "L", "\U0001D11Em", "L", "\U0001D11Em" },
                new[] { "\U0001F600", "\uD800lone\uDC00", "\U0001F600", "\uD800lone\uDC00" },
            };
            foreach (var c in cases)
            {
                using (var u = new Unit())
                {
                    u[c[0]] = c[1];
                    string what = "set [" + (c[0] ?? "null") + "]";
                    Assert.AreEqual(c[3], u[c[2]], what);
                    Assert.IsTrue(u.IsContain(c[2]), what);
                }
            }
            using (var u = new Unit())
            {
                u["L"] = "mm";
                Assert.AreEqual("mm", u["L\0other"], "a read is cut too");
                Assert.AreEqual("", u[null]);
            }
        }
    }
}
