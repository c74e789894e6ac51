// The shim's failures as the managed side receives them: the status record
// crosses with its code and text, and Shim.Check turns it into the .NET
// exception the code stands for. The bridge itself never passes what the
// shim refuses, so these calls go to the declarations directly.
using System;
using KX.Models.Post.Unit;
using Zq.Bridges.Interop;
using Zq.Testing;

namespace Zq.Bridges.Tests
{
    [TestFixture]
    public class UnitShimTests
    {
        [Test]
        public void NativeFailuresArriveAsTheirExceptions()
        {
            var st = new ZqbStatus();
            int code = NativeMethods.zqb_unit_set_unit(ref st, IntPtr.Zero, "L", "m");
            Assert.AreEqual(Shim.NullArgument, code);
            Assert.AreEqual(Shim.NullArgument, st.Code);
            Assert.AreEqual(4, st.Length, "the text \"unit\"");
            var nullEx = Assert.Throws<ArgumentNullException>(() => Shim.Check(code, ref st));
            Assert.AreEqual("unit", nullEx.ParamName);
            Assert.AreEqual(IntPtr.Zero, st.Text, "the text is released");

            using (var u = new Unit(UnitType.mks))
            {
                var handle = new IntPtr(unchecked((long)u.Handle.ToUInt64()));
                byte converted;
                IntPtr list;
                int count;
                Shim.Check(NativeMethods.zqb_unit_convert_to_all(ref st, handle, handle, out converted, out list,
                                                                 out count), ref st);
                try
                {
                    Assert.AreEqual(8, count);
                    foreach (int index in new[] { -1, count, int.MaxValue })
                    {
                        ZqbText text;
                        double factor;
                        code = NativeMethods.zqb_unit_factor_list_item(ref st, list, index, out text, out factor);
                        var rangeEx = Assert.Throws<ArgumentOutOfRangeException>(() => Shim.Check(code, ref st),
                                                                                 index.ToString());
                        Assert.AreEqual("index", rangeEx.ParamName);
                    }
                }
                finally
                {
                    NativeMethods.zqb_unit_factor_list_free(list);
                }
            }
            code = NativeMethods.zqb_unit_on_deserialization(ref st, IntPtr.Zero);
            Assert.Throws<ArgumentNullException>(() => Shim.Check(code, ref st));
            Shim.Check(Shim.Ok, ref st);  // success throws nothing
        }

        [Test]
        public void HostArraysAreCheckedBeforeANativeCall()
        {
            Shim.RequireLength(new double[24], 24, "strain");
            Shim.RequireLength(new float[0], 0, "empty");
            var shortEx = Assert.Throws<ArgumentException>(() => Shim.RequireLength(new float[23], 24, "strain"));
            Assert.AreEqual("strain", shortEx.ParamName);
            Assert.Throws<ArgumentException>(() => Shim.RequireLength(new int[4], -1, "count overflowed"));
            var nullEx = Assert.Throws<ArgumentNullException>(() => Shim.RequireLength(null, 1, "stress"));
            Assert.AreEqual("stress", nullEx.ParamName);
        }
    }
}
