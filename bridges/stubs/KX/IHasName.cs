// Stand-in for the host's naming interface (assembly KX): an entity with a display name.
namespace KX
{
    public interface IHasName
    {
        string Name { get; }
    }
}
