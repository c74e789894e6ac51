// Preset unit systems of Unit(UnitType); the table is Unit.Presets.
namespace KX.Models.Post.Unit
{
    public enum UnitType
    {
        mks = 0,
        mmks = 1,
        cgs = 2,
        ips = 3,
        customize = 4,
    }
}
