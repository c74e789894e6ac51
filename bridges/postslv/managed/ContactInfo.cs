// The host's description of a contact request: ContactInfo, one requested
// contact pair, and ContactPairsInfo, the pairs with the host's own data
// about them (carried for the host, not read by the bridge).
using System.Collections.Generic;

namespace KX.Models.Post
{
    public class ContactInfo
    {
        int id;
        int type;
        int iAction;
        int iBase;

        // The pair's key in the post-solver database.
        public int ID
        {
            get { return id; }
            set { id = value; }
        }

        public int Type
        {
            get { return type; }
            set { type = value; }
        }

        // Geometry group of the pair's side i.
        public int ActionIndex
        {
            get { return iAction; }
            set { iAction = value; }
        }

        // Geometry group of side j.
        public int BaseIndex
        {
            get { return iBase; }
            set { iBase = value; }
        }
    }

    public class ContactPairsInfo
    {
        public List<ContactInfo> ContactInfos { get; set; }
        public Dictionary<int, int> UsedBodyIndices { get; set; }
        public List<uint> SecondConnectedNodeIndice { get; set; }
        public List<double[]> NodePositions { get; set; }
    }
}
