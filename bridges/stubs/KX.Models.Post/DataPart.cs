// Stand-in for the host's mesh of one flexible part (assembly KX.Models.Post):
// the members the post-solver bridge reads. Indexes and counts are unsigned:
// node rows 0 .. NodesCount-1, element positions 0 .. ElementCount-1.
namespace KX.Models.Post
{
    // Host element kinds by integer value; the bridge converts them to the
    // post-solver's type codes. Value 16 has no kind.
    public enum ElementType
    {
        Point1 = 0,
        Line2 = 1,
        Line3 = 2,
        Tri3 = 3,
        Tri6 = 4,
        Quad4 = 5,
        Quad8 = 6,
        Quad9 = 7,
        Tet4 = 8,
        Tet10 = 9,
        Pyramid5 = 10,
        Pyramid13 = 11,
        Wedge6 = 12,
        Wedge15 = 13,
        Hex8 = 14,
        Hex20 = 15,
        General = 17,
    }

    public interface IDataPart
    {
        uint NodesCount { get; }
        uint ElementCount { get; }
        // Sum of the node counts of all elements.
        uint ElementsNodeCount { get; }
        int NodeId(uint index);
        uint NodeIndex(int id);
        int ElementId(uint index);
        uint ElementIndex(int id);
        ElementType ElementType(uint index);
        // Per element, the number of nodes of the elements before it.
        uint[] ElementStartIndexes { get; }
        // Node rows of one element in the host's node order.
        uint[] ElementNodes(uint index);
        int UserProperty(uint kind, uint index);
        // Per node row, the positions of the elements that use it.
        uint[][] ElementsFromNode { get; }
    }
}
