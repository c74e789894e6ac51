// Binary serialization of Unit (eight named values; archives of five read
// with the defaults) and XML serialization with the attribute names.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Xml;
using System.Xml.Serialization;
using KX.Models.Post.Unit;
using Zq.Testing;

namespace Zq.Bridges.Tests
{
    // Writes an archive of a Unit with the named values given, as a host of
    // an older version (five values) or a foreign writer would.
    [Serializable]
    sealed class UnitArchive : ISerializable
    {
        readonly string[][] m_values;

        public UnitArchive(params string[][] values)
        {
            m_values = values;
        }

        public void GetObjectData(SerializationInfo info, StreamingContext context)
        {
            info.SetType(typeof(Unit));
            foreach (var v in m_values)
                info.AddValue(v[0], v[1]);
        }
    }

    [TestFixture]
    public class UnitSerializationTests
    {
        static readonly string[] Codes = { "L", "M", "T", "F", "A", "K", "P", "W" };

        static object RoundTrip(object graph)
        {
            var formatter = new BinaryFormatter();
            using (var stream = new MemoryStream())
            {
                formatter.Serialize(stream, graph);
                stream.Position = 0;
                return formatter.Deserialize(stream);
            }
        }

        [Test]
        public void WritesTheEightNamedValuesInOrder()
        {
            using (var u = new Unit(UnitType.ips))
            {
                var info = new SerializationInfo(typeof(Unit), new FormatterConverter());
                u.GetObjectData(info, new StreamingContext(StreamingContextStates.All));
                var names = new List<string>();
                var values = new List<string>();
                foreach (SerializationEntry e in info)
                {
                    names.Add(e.Name);
                    values.Add((string)e.Value);
                }
                Assert.AreSequenceEqual(Codes, names);
                Assert.AreSequenceEqual(new[] { "in", "lb", "sec", "lbf", "rad", "C", "Btu/s", "Btu" }, values);
            }
        }

        [Test]
        public void BinaryRoundTripGivesAnEqualUnitSystem()
        {
            var custom = new Unit(UnitType.mks);
            custom.Temperature = "\u00B0F";
            custom.Length = "\U0001D11E";
            custom.Work = "";
            var units = new[] { new Unit(UnitType.mks), new Unit(UnitType.mmks), new Unit(UnitType.cgs),
                                new Unit(UnitType.ips), custom };
            foreach (var u in units)
            {
                using (var back = (Unit)RoundTrip(u))
                {
                    Assert.IsTrue(back == u, u.Length);
                    Assert.AreNotEqual(u.Handle, back.Handle, "a native object of its own");
                    foreach (string code in Codes)
                        Assert.AreEqual(u[code], back[code], u.Length + " " + code);
                }
                u.Dispose();
            }
        }

        [Test]
        public void ArchivesOfOtherThanEightValuesGetTheDefaults()
        {
            string[][] five = { new[] { "L", "ft" }, new[] { "M", "slug" }, new[] { "T", "min" },
                                new[] { "F", "kip" }, new[] { "A", "deg" } };
            string[][] extra = { new[] { "K", "F" }, new[] { "P", "hp" }, new[] { "W", "kWh" } };
            var cases = new[]
            {
                Tuple.Create("five", five, new[] { "ft", "slug", "min", "kip", "deg", "C", "W", "J" }),
                Tuple.Create("eight", five.Concat(extra).ToArray(),
                             new[] { "ft", "slug", "min", "kip", "deg", "F", "hp", "kWh" }),
                // Only an archive of exactly eight values is read beyond A.
                Tuple.Create("six", five.Concat(extra.Take(1)).ToArray(),
                             new[] { "ft", "slug", "min", "kip", "deg", "C", "W", "J" }),
                Tuple.Create("eight, other order", extra.Concat(five).ToArray(),
                             new[] { "ft", "slug", "min", "kip", "deg", "F", "hp", "kWh" }),
            };
            foreach (var c in cases)
            {
                using (var u = (Unit)RoundTrip(new UnitArchive(c.Item2)))
                {
                    for (int i = 0; i < Codes.Length; ++i)
                        Assert.AreEqual(c.Item3[i], u[Codes[i]], c.Item1 + " " + Codes[i]);
                }
            }
            // An archive without one of the five values fails with the platform's
            // SerializationException (which Mono's formatter wraps in a TargetInvocationException).
            try
            {
                RoundTrip(new UnitArchive(five.Take(4).ToArray()));
                Assert.Fail("an archive of four values was read");
            }
            catch (Exception ex)
            {
                var inner = ex is TargetInvocationException ? ex.InnerException : ex;
                Assert.AreEqual(typeof(SerializationException), inner.GetType(), ex.ToString());
            }
        }

        [Test]
        public void XmlSerializationUsesTheAttributeNames()
        {
            var serializer = new XmlSerializer(typeof(Unit));
            var writer = new StringWriter();
            using (var u = new Unit(UnitType.mmks))
                serializer.Serialize(writer, u);
            var doc = new XmlDocument();
            doc.LoadXml(writer.ToString());
            var attributes = doc.DocumentElement.Attributes.Cast<XmlAttribute>()
                                .Where(a => a.Prefix != "xmlns" && a.Name != "xmlns")
                                .Select(a => a.Name + "=" + a.Value);
            Assert.AreEqual("Unit", doc.DocumentElement.Name);
            Assert.AreSequenceEqual(new[] { "length=mm", "mass=kg", "time=sec", "force=N", "angle=rad",
                                            "temperature=C", "power=W", "work=J" }, attributes);
            Assert.AreEqual(0, doc.DocumentElement.ChildNodes.Count, "no elements");

            const string xml = "<Unit length=\"in\" mass=\"lb\" time=\"sec\" force=\"lbf\" angle=\"rad\" " +
                               "temperature=\"F\" power=\"Btu/s\" work=\"Btu\"/>";
            using (var back = (Unit)serializer.Deserialize(new StringReader(xml)))
            using (var ips = new Unit(UnitType.ips))
            {
                Assert.AreEqual("F", back.Temperature);
                back.Temperature = "C";
                Assert.IsTrue(back == ips);
            }
        }
    }
}
