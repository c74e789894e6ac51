// DllImport declarations of the unit bridge's shim (native/zqb_unit.h).
// Handles are IntPtr; texts go in as LPWStr and come back as ZqbText;
// booleans come back as byte.
using System;
using System.Runtime.InteropServices;
using Zq.Bridges.Interop;

namespace Zq.Bridges.Interop
{
    internal static partial class Shim
    {
        internal const string Library = "zqb_unit";
    }
}

namespace KX.Models.Post.Unit
{
    internal static class NativeMethods
    {
        const string Lib = Shim.Library;
        const UnmanagedType Text = UnmanagedType.LPWStr;

        [DllImport(Lib)] internal static extern int zqb_unit_create(ref ZqbStatus status, out IntPtr unit);
        [DllImport(Lib)] internal static extern int zqb_unit_copy(ref ZqbStatus status, IntPtr source, out IntPtr unit);
        [DllImport(Lib)] internal static extern void zqb_unit_destroy(IntPtr unit);
        [DllImport(Lib)] internal static extern int zqb_unit_set_unit(ref ZqbStatus status, IntPtr unit,
            [MarshalAs(Text)] string type, [MarshalAs(Text)] string name);
        [DllImport(Lib)] internal static extern int zqb_unit_get_unit(ref ZqbStatus status, IntPtr unit,
            [MarshalAs(Text)] string type, out ZqbText name);
        [DllImport(Lib)] internal static extern int zqb_unit_is_contain(ref ZqbStatus status, IntPtr unit,
            [MarshalAs(Text)] string type, out byte contained);
        [DllImport(Lib)] internal static extern int zqb_unit_get_factor(ref ZqbStatus status, IntPtr unit,
            [MarshalAs(Text)] string type, out double factor);
        [DllImport(Lib)] internal static extern int zqb_unit_convert_to(ref ZqbStatus status, IntPtr self, IntPtr to,
            [MarshalAs(Text)] string type, out double factor);
        [DllImport(Lib)] internal static extern int zqb_unit_convert_to_all(ref ZqbStatus status, IntPtr self,
            IntPtr to, out byte converted, out IntPtr list, out int count);
        [DllImport(Lib)] internal static extern int zqb_unit_factor_list_item(ref ZqbStatus status, IntPtr list,
            int index, out ZqbText code, out double factor);
        [DllImport(Lib)] internal static extern void zqb_unit_factor_list_free(IntPtr list);
        [DllImport(Lib)] internal static extern int zqb_unit_on_deserialization(ref ZqbStatus status, IntPtr unit);
        [DllImport(Lib)] internal static extern int zqb_unit_equals(ref ZqbStatus status, IntPtr left, IntPtr right,
            out byte equal);
        [DllImport(Lib)] internal static extern int zqb_unit_initialize(ref ZqbStatus status,
            [MarshalAs(Text)] string path, out byte loaded);

        [DllImport(Lib)] internal static extern int zqb_unit_cf_create(ref ZqbStatus status, IntPtr from, IntPtr to,
            out IntPtr factor, out IntPtr fromCopy, out IntPtr toCopy);
        [DllImport(Lib)] internal static extern int zqb_unit_cf_create_from(ref ZqbStatus status, IntPtr from,
            IntPtr other, out IntPtr factor, out IntPtr fromCopy, out IntPtr toCopy);
        [DllImport(Lib)] internal static extern void zqb_unit_cf_destroy(IntPtr factor);
        [DllImport(Lib)] internal static extern int zqb_unit_cf_get(ref ZqbStatus status, IntPtr factor,
            [MarshalAs(Text)] string expression, out double value);
        [DllImport(Lib)] internal static extern int zqb_unit_cf_shifting(ref ZqbStatus status, IntPtr factor,
            [MarshalAs(Text)] string type, double value, out double result);
        [DllImport(Lib)] internal static extern int zqb_unit_cf_from_ucf(ref ZqbStatus status, IntPtr factor,
            out double ucf);
        [DllImport(Lib)] internal static extern int zqb_unit_cf_to_ucf(ref ZqbStatus status, IntPtr factor,
            out double ucf);
    }
}
