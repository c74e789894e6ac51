// Stand-in for the host's finite-element property interfaces (assembly
// KX.Models.Post). Orientation matrices are 9 values, column-major; beam
// section moments 6 values in the host's order.
namespace KX.Models.Post
{
    public interface IFEProperty : KX.IHasName
    {
        int MaterialSequence { get; }
    }

    public interface IBeamProperty : IFEProperty
    {
        double Area { get; }
        double[] MomentOfArea { get; }
        double[] ReferenceVector { get; }
    }

    public interface IShellProperty : IFEProperty
    {
        double Thickness { get; }
        double[] Orientation { get; }
    }

    public interface ISolidProperty : IFEProperty
    {
        double[] Orientation { get; }
    }
}
