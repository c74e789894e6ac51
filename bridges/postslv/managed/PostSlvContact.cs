// Contact-result mapping of PostSlv. Contact_Result_Init describes the
// requested pairs and the host's display meshes (geometry groups, numbered
// from 0 in list order: node positions x y z per node, triangles of 3 node
// indexes, a triangle count); each Contact_Result_Calc then maps one kind of
// contact result (0 to 14) of one step's contact points (per pair, a list of
// 41-value records) onto per-node values of every group. A thrown integer of
// the post-solver is written as one line to the trace and reaches the host as
// ExternalException with that ErrorCode. A failed Init keeps no mapping
// object, and Calc without one is refused with InvalidOperationException.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using Zq.Bridges.Interop;

namespace KX.Models.Post
{
    public partial class PostSlv
    {
        const int ContactRecordValues = 41;

        public void Contact_Result_Init(string filepath, ContactPairsInfo contactPairInfos, List<double[]> nodesGroups,
                                        List<uint[]> connectivitiesGroups, List<int> nPatchGroups, bool isPlotMode)
        {
            Shim.Live(m_pMaterialInfo, "PostSlv");
            contactPairsInfo = contactPairInfos;
            if (contactPairInfos == null)
                throw new ArgumentNullException("contactPairInfos");
            List<ContactInfo> infos = contactPairInfos.ContactInfos;
            if (infos == null)
                throw new ArgumentNullException("contactPairInfos.ContactInfos");
            var pairs = new ContactPairRecord[infos.Count];
            for (int i = 0; i < pairs.Length; ++i)
            {
                ContactInfo c = infos[i];
                if (c == null)
                    throw new ArgumentNullException("contactPairInfos.ContactInfos[" + i + "]");
                pairs[i] = new ContactPairRecord { Id = c.ID, Type = c.Type, ActionIndex = c.ActionIndex,
                                                   BaseIndex = c.BaseIndex };
            }
            RequireGroups(nodesGroups, "nodesGroups");
            RequireGroups(connectivitiesGroups, "connectivitiesGroups");
            RequireGroups(nPatchGroups, "nPatchGroups");
            int groups = nodesGroups.Count;
            if (connectivitiesGroups.Count != groups || nPatchGroups.Count != groups)
                throw new ArgumentException("nodesGroups, connectivitiesGroups and nPatchGroups must hold one entry " +
                                            "per geometry group each", "connectivitiesGroups");
            Contact_Result_Release();
            using (var nodes = new Pins<double>(nodesGroups))
            using (var connectivity = new Pins<uint>(connectivitiesGroups))
            {
                var st = new ZqbStatus();
                IntPtr contact;
                Shim.Check(NativeMethods.zqb_postslv_contact_init(ref st, filepath, pairs, pairs.Length,
                                                                  nodes.Addresses, nodes.Lengths,
                                                                  connectivity.Addresses, connectivity.Lengths,
                                                                  nPatchGroups.ToArray(), groups,
                                                                  (byte)(isPlotMode ? 1 : 0), out contact),
                           ref st);
                m_pContactResultMapping = contact;
            }
        }

        public void Contact_Result_Calc(List<double[]> nodesGroups, int type, int dir, List<List<double[]>> contactPoints,
                                        List<Dictionary<int, double>> results)
        {
            if (m_pContactResultMapping == IntPtr.Zero)
                throw new InvalidOperationException("No contact mapping is initialised: call Contact_Result_Init " +
                                                    "first (a failed one keeps none).");
            RequireGroups(nodesGroups, "nodesGroups");
            if (contactPoints == null)
                throw new ArgumentNullException("contactPoints");
            if (results == null)
                throw new ArgumentNullException("results");
            var rows = new int[contactPoints.Count];
            long total = 0;
            for (int p = 0; p < rows.Length; ++p)
            {
                List<double[]> row = contactPoints[p];
                if (row == null)
                    throw new ArgumentNullException("contactPoints[" + p + "]");
                rows[p] = row.Count;
                total += row.Count;
            }
            var records = new double[total * ContactRecordValues];
            long at = 0;
            for (int p = 0; p < rows.Length; ++p)
                for (int k = 0; k < rows[p]; ++k, at += ContactRecordValues)
                {
                    double[] record = contactPoints[p][k];
                    Shim.RequireLength(record, ContactRecordValues, "contactPoints[" + p + "][" + k + "]");
                    Array.Copy(record, 0, records, at, ContactRecordValues);
                }

            IntPtr mapped;
            using (var nodes = new Pins<double>(nodesGroups))
            {
                var st = new ZqbStatus();
                Shim.Check(NativeMethods.zqb_postslv_contact_calc(ref st, m_pContactResultMapping, nodes.Addresses,
                                                                  nodes.Lengths, nodesGroups.Count, type, dir, records,
                                                                  records.LongLength, rows, rows.Length, out mapped),
                           ref st);
            }
            try
            {
                for (int g = 0; g < nodesGroups.Count; ++g)
                {
                    var st = new ZqbStatus();
                    int count;
                    Shim.Check(NativeMethods.zqb_postslv_contact_results_count(ref st, mapped, g, out count), ref st);
                    var ids = new int[count];
                    var values = new double[count];
                    Shim.Check(NativeMethods.zqb_postslv_contact_results_copy(ref st, mapped, g, ids, values, count),
                               ref st);
                    Dictionary<int, double> target = results[g];
                    for (int k = 0; k < count; ++k)
                        target.Add(ids[k], values[k]);
                }
            }
            finally
            {
                NativeMethods.zqb_postslv_contact_results_free(mapped);
            }
        }

        // Releases the mapping object; without one, nothing happens.
        public void Contact_Result_Release()
        {
            Shim.Release(ref m_pContactResultMapping, NativeMethods.zqb_postslv_contact_release);
        }

        // The ContactPairsInfo of the last Contact_Result_Init, or null before the first.
        public ContactPairsInfo GetContactPairsInfo()
        {
            return contactPairsInfo;
        }

        static void RequireGroups<T>(List<T> groups, string name)
        {
            if (groups == null)
                throw new ArgumentNullException(name);
        }

        // The arrays of a list pinned for one call: their addresses (zero for
        // a null array) and lengths.
        sealed class Pins<T> : IDisposable where T : struct
        {
            readonly GCHandle[] m_Handles;
            internal readonly IntPtr[] Addresses;
            internal readonly long[] Lengths;

            internal Pins(List<T[]> arrays)
            {
                m_Handles = new GCHandle[arrays.Count];
                Addresses = new IntPtr[arrays.Count];
                Lengths = new long[arrays.Count];
                try
                {
                    for (int g = 0; g < arrays.Count; ++g)
                    {
                        T[] a = arrays[g];
                        if (a == null)
                            continue;
                        m_Handles[g] = GCHandle.Alloc(a, GCHandleType.Pinned);
                        Addresses[g] = m_Handles[g].AddrOfPinnedObject();
                        Lengths[g] = a.LongLength;
                    }
                }
                catch
                {
                    Dispose();
                    throw;
                }
            }

            public void Dispose()
            {
                foreach (GCHandle h in m_Handles)
                    if (h.IsAllocated)
                        h.Free();
            }
        }
    }
}
