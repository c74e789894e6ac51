// The mesh adapter of PostSlv: a native zq::InterfacePart over a snapshot of
// the host mesh, rebuilt only when the host passes another IDataPart object
// (reference identity). Its live lookups call back into the host through
// static delegates, with a GC handle to the PartLink as their context; a
// host exception in a lookup is kept there, never unwound through native
// frames, and thrown again once the native call has returned.
using System;
using System.Runtime.ExceptionServices;
using System.Runtime.InteropServices;
using Zq.Bridges.Interop;

namespace KX.Models.Post
{
    public partial class PostSlv
    {
        // The host mesh of an adapter and the first host exception of its lookups.
        sealed class PartLink
        {
            internal readonly IDataPart Part;
            internal Exception Failure;

            internal PartLink(IDataPart part)
            {
                Part = part;
            }
        }

        // Alive for the whole process, so for every adapter's lifetime.
        static readonly PartLookup s_NodeFromId = NodeFromId;
        static readonly PartLookup s_ElementFromId = ElementFromId;
        static readonly PartLookup s_ElementsCount = ElementsCount;
        static readonly PartFill s_ElementsFill = ElementsFill;
        static readonly PartRelease s_Release = ReleaseLink;

        PartLink m_PartLink;
        // Counts the adapters built, so that a contour knows whether its own is still held.
        long m_PartBuilds;

        // The adapter for part: the kept one for the same object, otherwise a
        // new one. A build that fails leaves neither an adapter nor a mesh.
        IntPtr GetInterfacePart(IDataPart part, string name)
        {
            if (part == null)
                throw new ArgumentNullException(name);
            Shim.Live(m_pFEProperties, "PostSlv");
            if (m_pInterfacePart != IntPtr.Zero && ReferenceEquals(part, m_DataPart))
                return m_pInterfacePart;
            ReleaseInterfacePart();
            var link = new PartLink(part);
            IntPtr adapter = BuildInterfacePart(link, name);
            m_pInterfacePart = adapter;
            m_DataPart = part;
            m_PartLink = link;
            ++m_PartBuilds;
            return adapter;
        }

        void ReleaseInterfacePart()
        {
            Shim.Release(ref m_pInterfacePart, NativeMethods.zqb_postslv_part_destroy);
            m_DataPart = null;
            m_PartLink = null;
        }

        IntPtr BuildInterfacePart(PartLink link, string name)
        {
            IDataPart part = link.Part;
            uint n = RequireCount(part.NodesCount, name + ".NodesCount");
            uint m = RequireCount(part.ElementCount, name + ".ElementCount");
            uint k = RequireCount(part.ElementsNodeCount, name + ".ElementsNodeCount");
            var nodeIds = new int[n];
            for (uint i = 0; i < n; ++i)
                nodeIds[i] = part.NodeId(i);
            var elementIds = new int[m];
            var hostTypes = new int[m];
            var properties = new int[m];
            var nodeCounts = new uint[m];
            var connectivity = new uint[k];
            uint[] starts = part.ElementStartIndexes;
            long at = 0;
            for (uint e = 0; e < m; ++e)
            {
                elementIds[e] = part.ElementId(e);
                hostTypes[e] = (int)part.ElementType(e);
                properties[e] = part.UserProperty(0, e);
                string list = name + ".ElementNodes(" + e + ")";
                uint[] nodes = part.ElementNodes(e);
                if (nodes == null)
                    throw new ArgumentNullException(list);
                if (at + nodes.Length > k)  // the lists add up to more than ElementsNodeCount
                    throw new ArgumentOutOfRangeException(list);
                nodeCounts[e] = (uint)nodes.Length;
                Array.Copy(nodes, 0, connectivity, at, nodes.Length);
                at += nodes.Length;
            }

            GCHandle handle = GCHandle.Alloc(link);
            var callbacks = new PartCallbacks
            {
                Context = GCHandle.ToIntPtr(handle),
                NodeFromId = Marshal.GetFunctionPointerForDelegate(s_NodeFromId),
                ElementFromId = Marshal.GetFunctionPointerForDelegate(s_ElementFromId),
                ElementsCount = Marshal.GetFunctionPointerForDelegate(s_ElementsCount),
                ElementsFill = Marshal.GetFunctionPointerForDelegate(s_ElementsFill),
                Release = Marshal.GetFunctionPointerForDelegate(s_Release),
            };
            try
            {
                var st = new ZqbStatus();
                IntPtr adapter;
                Shim.Check(NativeMethods.zqb_postslv_part_create(ref st, n, m, k, nodeIds, elementIds, hostTypes,
                                                                 properties, starts, NativeMethods.Len(starts),
                                                                 nodeCounts, connectivity, connectivity.Length,
                                                                 m_pFEProperties, ref callbacks, out adapter),
                           ref st);
                return adapter;
            }
            catch
            {
                handle.Free();  // a refused adapter does not release its callbacks
                throw;
            }
        }

        static uint RequireCount(uint count, string name)
        {
            if (count > int.MaxValue)
                throw new ArgumentOutOfRangeException(name);
            return count;
        }

        // Checks the outcome of a shim call that may have run the adapter's
        // lookups: a host exception they met is thrown again as it was.
        void CheckAdapterCall(int code, ref ZqbStatus status)
        {
            PartLink link = m_PartLink;
            Exception failure = link == null ? null : link.Failure;
            if (failure == null)
            {
                Shim.Check(code, ref status);
                return;
            }
            link.Failure = null;
            try
            {
                Shim.Check(code, ref status);  // releases the status
            }
            catch (Exception)
            {
            }
            ExceptionDispatchInfo.Capture(failure).Throw();
        }

        static PartLink LinkOf(IntPtr context)
        {
            return (PartLink)GCHandle.FromIntPtr(context).Target;
        }

        static int Fail(PartLink link, Exception e)
        {
            if (link.Failure == null)
                link.Failure = e;
            return 1;
        }

        // The answer of one host lookup, or 1 with the host's exception kept.
        static int Answer(IntPtr context, Func<IDataPart, int> lookup, out int result)
        {
            result = 0;
            PartLink link = LinkOf(context);
            try
            {
                result = lookup(link.Part);
                return 0;
            }
            catch (Exception e)
            {
                return Fail(link, e);
            }
        }

        static int NodeFromId(IntPtr context, int id, out int node)
        {
            return Answer(context, p => unchecked((int)p.NodeIndex(id)), out node);
        }

        static int ElementFromId(IntPtr context, int id, out int element)
        {
            return Answer(context, p => unchecked((int)p.ElementIndex(id)), out element);
        }

        static int ElementsCount(IntPtr context, int node, out int count)
        {
            return Answer(context, p => p.ElementsFromNode[node].Length, out count);
        }

        static int ElementsFill(IntPtr context, int node, IntPtr output, int capacity)
        {
            PartLink link = LinkOf(context);
            try
            {
                uint[] list = link.Part.ElementsFromNode[node];
                int n = Math.Min(capacity, list.Length);
                var entries = new int[n];
                for (int k = 0; k < n; ++k)
                    entries[k] = unchecked((int)list[k]);
                Marshal.Copy(entries, 0, output, n);
                return 0;
            }
            catch (Exception e)
            {
                return Fail(link, e);
            }
        }

        static void ReleaseLink(IntPtr context)
        {
            GCHandle.FromIntPtr(context).Free();
        }
    }
}
