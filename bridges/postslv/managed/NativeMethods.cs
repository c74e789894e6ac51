// DllImport declarations of the post-solver bridge's shim (native/zqb_postslv.h)
// and the records it takes. Handles are IntPtr; host arrays go in as arrays
// (pinned for the call) followed by their length; texts as LPWStr.
using System;
using System.Runtime.InteropServices;
using Zq.Bridges.Interop;

namespace Zq.Bridges.Interop
{
    internal static partial class Shim
    {
        internal const string Library = "zqb_postslv";
    }
}

namespace KX.Models.Post
{
    // ZqbMaterialClass: the host material classes in the order they are tested.
    internal enum MaterialClass
    {
        Other = 0,
        LinearISO = 1,
        LinearOrthotropic = 2,
        LinearOrthogonal = 3,
        NonlinearISOThermal = 4,
        NeoHook = 5,
        Arruda = 6,
        Ogden = 7,
        Mooney = 8,
        PlasticBi = 9,
        PlasticMulti = 10,
        LowDensityFoam = 11,
    }

    // ZqbMaterial (328 bytes).
    [StructLayout(LayoutKind.Sequential)]
    internal struct MaterialRecord
    {
        public int MaterialClass;
        public int Index;
        public double Density, Young, Shear, Poisson, Zeta;
        public double RefTemperature, SpecificHeat;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 6)] public double[] Conductivity;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 3)] public double[] Expansion;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 3)] public double[] YoungOrtho;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 3)] public double[] ShearOrtho;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 3)] public double[] PoissonOrtho;
        public int SplineYoung, SplineExpansion, SplineConductivity, SplineSpecificHeat;
        public int SeqRefMaterial;
        public int SubCode, SubType, SubRefSpline, SubTerms, SubReserved;
        public double SubC10, SubC01, SubD, SubMu, SubLambda, SubHardModulus, SubInitYieldStress, SubValue, SubYoung;
        public long SubFirst;
    }

    internal enum PropertyKind
    {
        Other = 0,
        Beam = 1,
        Shell = 2,
        Solid = 3,
    }

    // ZqbProperty (176 bytes).
    [StructLayout(LayoutKind.Sequential)]
    internal struct PropertyRecord
    {
        public int Kind;
        public int MaterialSequence;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 3)] public double[] RefVector;
        public double Area;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 6)] public double[] MomentArea;
        public double Thickness;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 9)] public double[] Orientation;
        public long NameFirst;
    }

    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate int PartLookup(IntPtr context, int argument, out int result);

    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate int PartFill(IntPtr context, int node, IntPtr output, int capacity);

    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    internal delegate void PartRelease(IntPtr context);

    // ZqbPartCallbacks.
    [StructLayout(LayoutKind.Sequential)]
    internal struct PartCallbacks
    {
        public IntPtr Context;
        public IntPtr NodeFromId;
        public IntPtr ElementFromId;
        public IntPtr ElementsCount;
        public IntPtr ElementsFill;
        public IntPtr Release;
    }

    // ZqbContactPair.
    [StructLayout(LayoutKind.Sequential)]
    internal struct ContactPairRecord
    {
        public int Id, Type, ActionIndex, BaseIndex;
    }

    internal static class NativeMethods
    {
        const string Lib = Shim.Library;
        const UnmanagedType Text = UnmanagedType.LPWStr;

        [DllImport(Lib)] internal static extern int zqb_postslv_materials_create(ref ZqbStatus status,
            [In] MaterialRecord[] records, int count, [In] double[] values, long nvalues, out IntPtr table);
        [DllImport(Lib)] internal static extern void zqb_postslv_materials_destroy(IntPtr table);
        [DllImport(Lib)] internal static extern int zqb_postslv_properties_create(ref ZqbStatus status,
            [In] PropertyRecord[] records, int count, [In] ushort[] names, long nnames, int materials,
            out IntPtr properties);
        [DllImport(Lib)] internal static extern void zqb_postslv_properties_destroy(IntPtr properties);

        [DllImport(Lib)] internal static extern int zqb_postslv_part_create(ref ZqbStatus status, uint nodes,
            uint elements, uint elementNodes, [In] int[] nodeIds, [In] int[] elementIds, [In] int[] hostTypes,
            [In] int[] propertyIndexes, [In] uint[] starts, long nstarts, [In] uint[] nodeCounts,
            [In] uint[] connectivity, long nconnectivity, IntPtr properties, ref PartCallbacks callbacks,
            out IntPtr part);
        [DllImport(Lib)] internal static extern void zqb_postslv_part_destroy(IntPtr part);

        [DllImport(Lib)] internal static extern int zqb_postslv_contour_start(ref ZqbStatus status, IntPtr part,
            IntPtr properties, IntPtr materials, [In] double[] RI, long nRI, [In] double[] EI, long nEI,
            [In] double[] AfI, long nAfI, int gflag, [In] uint[] listCounts, long nlists, [In] uint[] listEntries,
            long nentries, out IntPtr contour);
        [DllImport(Lib)] internal static extern void zqb_postslv_contour_end(IntPtr contour);
        [DllImport(Lib)] internal static extern int zqb_postslv_contour_step(ref ZqbStatus status, IntPtr contour,
            IntPtr part, IntPtr properties, IntPtr materials, int method, [In] double[] pRC, long nRC,
            [In] double[] pEC, long nEC, [In] double[] pAfC, long nAfC, [In, Out] float[] output, long noutput,
            int mode);
        [DllImport(Lib)] internal static extern int zqb_postslv_plot(ref ZqbStatus status, IntPtr part,
            IntPtr properties, IntPtr materials, int quantity, int entity, [In] double[] pRC, long nRC,
            [In] double[] pEC, long nEC, [In] double[] pAfC, long nAfC, [In] double[] pRI, long nRI,
            [In] double[] pEI, long nEI, [In] double[] pAfI, long nAfI, int bTop, int id,
            [In, Out] double[] output, long noutput);

        [DllImport(Lib)] internal static extern int zqb_postslv_contact_init(ref ZqbStatus status,
            [MarshalAs(Text)] string path, [In] ContactPairRecord[] pairs, int npairs, [In] IntPtr[] nodes,
            [In] long[] nnodes, [In] IntPtr[] connectivity, [In] long[] nconnectivity, [In] int[] npatch,
            int ngroups, byte plotMode, out IntPtr contact);
        [DllImport(Lib)] internal static extern void zqb_postslv_contact_release(IntPtr contact);
        [DllImport(Lib)] internal static extern int zqb_postslv_contact_calc(ref ZqbStatus status, IntPtr contact,
            [In] IntPtr[] nodes, [In] long[] nnodes, int ngroups, int type, int dir, [In] double[] records,
            long nrecords, [In] int[] rows, int nrows, out IntPtr results);
        [DllImport(Lib)] internal static extern int zqb_postslv_contact_results_count(ref ZqbStatus status,
            IntPtr results, int group, out int count);
        [DllImport(Lib)] internal static extern int zqb_postslv_contact_results_copy(ref ZqbStatus status,
            IntPtr results, int group, [Out] int[] ids, [Out] double[] values, int capacity);
        [DllImport(Lib)] internal static extern void zqb_postslv_contact_results_free(IntPtr results);

        [DllImport(Lib)] internal static extern int zqb_postslv_run_fatigue(ref ZqbStatus status,
            [MarshalAs(Text)] string path, out int result);
        [DllImport(Lib)] internal static extern int zqb_postslv_convert_hpc(ref ZqbStatus status,
            [MarshalAs(Text)] string path, out int result);

        [DllImport(Lib)] internal static extern int zqb_postslv_recover_original_position(ref ZqbStatus status,
            [In] double[] dirty, long ndirty, [In] double[] reference, long nreference, [In] double[] si0, long nsi0,
            [In] double[] sf, long nsf, [In, Out] double[] original, long noriginal);
        [DllImport(Lib)] internal static extern int zqb_postslv_update_deformation_scale(ref ZqbStatus status,
            [In] double[] reference, long nreference, [In] double[] si0, long nsi0, [In] double[] original,
            long noriginal, [In] double[] sf, long nsf, [In, Out] double[] dirty, long ndirty);
        [DllImport(Lib)] internal static extern int zqb_postslv_deformation_vector(ref ZqbStatus status,
            [In] double[] ri, long nri, int ori, [In] double[] rc, long nrc, int orc, [In] double[] ac, long nac,
            int oac, [In] double[] si0, long nsi0, int osi0, [In, Out] double[] d, long nd, int od);

        // Length of a host array for the shim (a null array holds nothing).
        internal static long Len(Array a)
        {
            return a == null ? 0 : a.LongLength;
        }
    }
}
