// Contours and XY plots of PostSlv. A contour is Contour_Start with the mesh
// and its initial configuration (RI, EI: 3 doubles per node row; pAfI: 9),
// then any number of steps with the current configuration (pRC, pEC, pAfC),
// each filling one single-precision array of the host (24 strain or 12
// stress floats per node, element or element node), then Contour_End.
// gflag 0 opens a contour of nodes and elements, any other value one of
// element nodes and elements; a step that does not match what was opened, or
// that comes after a plot replaced the contour's mesh, is refused with
// InvalidOperationException. The plots stand alone: the node arrays hold one
// row per element node of the elements the plot visits, in visiting order.
using System;
using Zq.Bridges.Interop;

namespace KX.Models.Post
{
    public partial class PostSlv
    {
        // What the open contour was started with.
        sealed class ContourStart
        {
            internal long PartBuild;
            internal int Gflag;
            internal bool HasLists;
        }

        ContourStart m_ContourStart;

        public void Contour_Start(IDataPart pPart, double[] RI, double[] EI, double[] pAfI, int gflag)
        {
            Contour_End();
            IntPtr part = GetInterfacePart(pPart, "pPart");
            uint[][] lists = pPart.ElementsFromNode;
            uint[] counts = null;
            uint[] entries = null;
            if (lists != null)
            {
                uint n = pPart.NodesCount;
                if (lists.Length < n)
                    throw new ArgumentOutOfRangeException("pPart.ElementsFromNode");
                counts = new uint[n];
                long total = 0;
                for (uint i = 0; i < n; ++i)
                {
                    if (lists[i] == null)
                        throw new ArgumentNullException("pPart.ElementsFromNode[" + i + "]");
                    counts[i] = (uint)lists[i].Length;
                    total += lists[i].Length;
                }
                entries = new uint[total];
                long at = 0;
                for (uint i = 0; i < n; ++i)
                {
                    Array.Copy(lists[i], 0, entries, at, lists[i].Length);
                    at += lists[i].Length;
                }
            }
            Shim.RequireLength(pAfI, 9, "pAfI");
            var st = new ZqbStatus();
            IntPtr contour;
            Shim.Check(NativeMethods.zqb_postslv_contour_start(ref st, part, Properties, Materials, RI,
                                                               NativeMethods.Len(RI), EI, NativeMethods.Len(EI),
                                                               pAfI, pAfI.Length, gflag, counts,
                                                               NativeMethods.Len(counts), entries,
                                                               NativeMethods.Len(entries), out contour),
                       ref st);
            m_pContourdata = contour;
            m_ContourStart = new ContourStart { PartBuild = m_PartBuilds, Gflag = gflag, HasLists = lists != null };
        }

        public void Contour_Node_Strain(double[] pRC, double[] pEC, double[] pAfC, float[] nstrain)
        {
            Step(ContourMethod.NodeStrain, pRC, pEC, pAfC, nstrain, "nstrain", 0);
        }

        public void Contour_Node_Stress(double[] pRC, double[] pEC, double[] pAfC, float[] nstress)
        {
            Step(ContourMethod.NodeStress, pRC, pEC, pAfC, nstress, "nstress", 0);
        }

        public void Contour_Element_Strain(double[] pRC, double[] pEC, double[] pAfC, float[] estrain)
        {
            Step(ContourMethod.ElementStrain, pRC, pEC, pAfC, estrain, "estrain", 0);
        }

        public void Contour_Element_Stress(double[] pRC, double[] pEC, double[] pAfC, float[] estress)
        {
            Step(ContourMethod.ElementStress, pRC, pEC, pAfC, estress, "estress", 0);
        }

        // gflag is the averaging mode: 2 first averages each node within the
        // groups of elements of equal material; 0 is refused.
        public void Contour_ElementNode_Strain(double[] pRC, double[] pEC, double[] pAfC, float[] enstrain, int gflag)
        {
            Step(ContourMethod.ElementNodeStrain, pRC, pEC, pAfC, enstrain, "enstrain", gflag);
        }

        public void Contour_ElementNode_Stress(double[] pRC, double[] pEC, double[] pAfC, float[] enstress, int gflag)
        {
            Step(ContourMethod.ElementNodeStress, pRC, pEC, pAfC, enstress, "enstress", gflag);
        }

        // Closes the open contour; without one, nothing happens.
        public void Contour_End()
        {
            Shim.Release(ref m_pContourdata, NativeMethods.zqb_postslv_contour_end);
            m_ContourStart = null;
        }

        // ZqbContourMethod.
        enum ContourMethod
        {
            NodeStrain = 0,
            NodeStress = 1,
            ElementStrain = 2,
            ElementStress = 3,
            ElementNodeStrain = 4,
            ElementNodeStress = 5,
        }

        void Step(ContourMethod method, double[] pRC, double[] pEC, double[] pAfC, float[] output, string name,
                  int mode)
        {
            ContourStart start = m_ContourStart;
            if (m_pContourdata == IntPtr.Zero || start == null)
                throw new InvalidOperationException("No contour is open: call Contour_Start first.");
            if (start.PartBuild != m_PartBuilds || m_pInterfacePart == IntPtr.Zero)
                throw new InvalidOperationException("A plot of another mesh replaced the mesh of the open contour: " +
                                                    "start the contour again.");
            bool elementNodes = method >= ContourMethod.ElementNodeStrain;
            if (elementNodes && start.Gflag == 0)
                throw new InvalidOperationException("The contour was started for nodes and elements (gflag 0), " +
                                                    "not for element nodes.");
            if (!elementNodes && start.Gflag != 0)
                throw new InvalidOperationException("The contour was started for element nodes (gflag " +
                                                    start.Gflag + "), not for nodes and elements.");
            if (method <= ContourMethod.NodeStress && !start.HasLists)
                throw new InvalidOperationException("The contour's mesh has no node-to-element lists " +
                                                    "(ElementsFromNode was null): node values cannot be averaged.");
            if (elementNodes && mode == 0)
                throw new ArgumentOutOfRangeException("gflag", "An element-node contour takes an averaging mode other than 0.");
            Shim.RequireLength(pAfC, 9, "pAfC");
            var st = new ZqbStatus();
            Shim.Check(NativeMethods.zqb_postslv_contour_step(ref st, m_pContourdata, m_pInterfacePart, Properties,
                                                              Materials, (int)method, pRC, NativeMethods.Len(pRC),
                                                              pEC, NativeMethods.Len(pEC), pAfC, pAfC.Length, output,
                                                              NativeMethods.Len(output), mode),
                       ref st);
        }

        public void Plot_Node_strain(IDataPart part, double[] pRC, double[] pEC, double[] pAfC, double[] pRI,
                                     double[] pEI, double[] pAfI, int bTop, int nID, double[] strain)
        {
            Plot(1, 1, part, pRC, pEC, pAfC, pRI, pEI, pAfI, bTop, nID, strain, "strain");
        }

        public void Plot_Node_stress(IDataPart part, double[] pRC, double[] pEC, double[] pAfC, double[] pRI,
                                     double[] pEI, double[] pAfI, int bTop, int nID, double[] stress)
        {
            Plot(2, 1, part, pRC, pEC, pAfC, pRI, pEI, pAfI, bTop, nID, stress, "stress");
        }

        public void Plot_Element_strain(IDataPart part, double[] pRC, double[] pEC, double[] pAfC, double[] pRI,
                                        double[] pEI, double[] pAfI, int bTop, int nID, double[] strain)
        {
            Plot(1, 0, part, pRC, pEC, pAfC, pRI, pEI, pAfI, bTop, nID, strain, "strain");
        }

        public void Plot_Element_stress(IDataPart part, double[] pRC, double[] pEC, double[] pAfC, double[] pRI,
                                        double[] pEI, double[] pAfI, int bTop, int nID, double[] stress)
        {
            Plot(2, 0, part, pRC, pEC, pAfC, pRI, pEI, pAfI, bTop, nID, stress, "stress");
        }

        // quantity 1 strain (12 values), 2 stress (6); entity 1 node, 0 element.
        void Plot(int quantity, int entity, IDataPart part, double[] pRC, double[] pEC, double[] pAfC, double[] pRI,
                  double[] pEI, double[] pAfI, int bTop, int nID, double[] output, string name)
        {
            IntPtr adapter = GetInterfacePart(part, "part");
            Shim.RequireLength(output, quantity == 1 ? 12 : 6, name);
            Shim.RequireLength(pAfC, 9, "pAfC");
            Shim.RequireLength(pAfI, 9, "pAfI");
            var st = new ZqbStatus();
            int code = NativeMethods.zqb_postslv_plot(ref st, adapter, Properties, Materials, quantity, entity, pRC,
                                                      NativeMethods.Len(pRC), pEC, NativeMethods.Len(pEC), pAfC,
                                                      pAfC.Length, pRI, NativeMethods.Len(pRI), pEI,
                                                      NativeMethods.Len(pEI), pAfI, pAfI.Length, bTop, nID, output,
                                                      output.Length);
            CheckAdapterCall(code, ref st);
        }
    }
}
