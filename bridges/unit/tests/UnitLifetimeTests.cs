// Equality with nulls, copies, disposal (twice, and members afterwards),
// finalization, and native failures arriving as the .NET exceptions they
// stand for.
using System;
using KX.Models.Post.Unit;
using Zq.Testing;

namespace Zq.Bridges.Tests
{
    [TestFixture]
    public class UnitLifetimeTests
    {
        [Test]
        public void EqualityWithNulls()
        {
            var a = new Unit(UnitType.mmks);
            var b = new Unit(UnitType.mmks);
            var c = new Unit(UnitType.mks);
            Unit none = null;
            var cases = new[]
            {
                Tuple.Create("null == null", none, none, true),
                Tuple.Create("a == null", a, none, false),
                Tuple.Create("null == a", none, a, false),
                Tuple.Create("a == a", a, a, true),
                Tuple.Create("a == b, same units", a, b, true),
                Tuple.Create("a == c, other units", a, c, false),
            };
            foreach (var t in cases)
            {
                Assert.AreEqual(t.Item4, t.Item2 == t.Item3, t.Item1);
                Assert.AreEqual(!t.Item4, t.Item2 != t.Item3, t.Item1 + " (!=)");
            }
            b.Power = "kW";
            Assert.IsFalse(a == b, "after a change");
            using (var d = new Unit())
            {
                foreach (string code in new[] { "L", "M", "T", "F", "A", "K", "P", "W" })
                    d[code] = a[code];
                Assert.IsTrue(a == d, "same pairs, set one by one");
                d["X"] = "extra";
                Assert.IsFalse(a == d, "one type more");
            }
            a.Dispose();
            Unit alias = a;
            Assert.IsTrue(alias == a, "the same object, even disposed");
            Assert.Throws<ObjectDisposedException>(() => GC.KeepAlive(a == c));
        }

        [Test]
        public void CopiesAreIndependentAndFailuresArePlainExceptions()
        {
            using (var original = new Unit(UnitType.cgs))
            using (var copy = new Unit(original))
            {
                Assert.IsTrue(copy == original);
                Assert.AreNotEqual(original.Handle, copy.Handle);
                copy.Length = "m";
                Assert.AreEqual("cm", original.Length);
            }
            var disposed = new Unit(UnitType.mks);
            disposed.Dispose();
            foreach (var source in new[] { null, disposed })
            {
                var ex = Assert.Throws<Exception>(() => new Unit(source));
                Assert.IsNull(ex.InnerException);
            }
        }

        [Test]
        public void DisposeTwiceAndMembersAfterDispose()
        {
            var u = new Unit(UnitType.mks);
            var other = new Unit(UnitType.mks);
            Assert.AreNotEqual(UIntPtr.Zero, u.Handle);
            Assert.AreNotEqual(other.Handle, u.Handle);
            u.Dispose();
            u.Dispose();
            Assert.AreEqual(UIntPtr.Zero, u.Handle);
            var calls = new Action[]
            {
                () => GC.KeepAlive(u["L"]),
                () => u["L"] = "m",
                () => GC.KeepAlive(u.Length),
                () => u.get_Factor("L"),
                () => u.IsContain("L"),
                () => u.OnDeserialization(),
                () => u.ConvertTo(other),
                () => other.ConvertTo(u),
                () => u.ConvertTo(other, "L"),
                () => new Unit.ConvertFactor(u, other),
                () => new Unit.ConvertFactor(other, u),
                () => new System.Runtime.Serialization.Formatters.Binary.BinaryFormatter().Serialize(
                          new System.IO.MemoryStream(), u),
            };
            for (int i = 0; i < calls.Length; ++i)
                Assert.Throws<ObjectDisposedException>(calls[i], "call " + i);
            other.Dispose();
        }

        [Test]
        public void ConversionObjectDisposeTwiceAndMembersAfterDispose()
        {
            using (var mks = new Unit(UnitType.mks))
            {
                var cf = new Unit.ConvertFactor(mks, mks);
                cf.Dispose();
                cf.Dispose();
                Assert.Throws<ObjectDisposedException>(() => GC.KeepAlive(cf["L"]));
                Assert.Throws<ObjectDisposedException>(() => cf.CalculateShiftingUnit("K", 1.0));
                Assert.Throws<ObjectDisposedException>(() => new Unit.ConvertFactor(mks, cf));
                // FromUCF and ToUCF turn every failure into a plain exception.
                Assert.Throws<Exception>(() => GC.KeepAlive(cf.FromUCF));
                Assert.Throws<Exception>(() => GC.KeepAlive(cf.ToUCF));
                Assert.Throws<ArgumentNullException>(() => new Unit.ConvertFactor(null, mks));
                Assert.Throws<ArgumentNullException>(() => new Unit.ConvertFactor(mks, (Unit)null));
                Assert.Throws<ArgumentNullException>(() => new Unit.ConvertFactor(mks, (Unit.ConvertFactor)null));
            }
        }

        // Objects the host never disposes are released by their finalizers;
        // under the sanitizer build a double release or a use after release
        // aborts the run.
        [Test]
        public void FinalizersReleaseUndisposedObjects()
        {
            UnitTable.Load();
            for (int i = 0; i < 200; ++i)
            {
                var from = new Unit(UnitType.mks);
                var to = new Unit((UnitType)(i % 5));
                var cf = new Unit.ConvertFactor(from, to);
                var chained = new Unit.ConvertFactor(to, cf);
                if (i % 2 == 0)
                    from.Dispose();  // disposed and finalizable objects side by side
                Assert.IsTrue(chained["L"] > 0.0);
            }
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
        }
    }
}
