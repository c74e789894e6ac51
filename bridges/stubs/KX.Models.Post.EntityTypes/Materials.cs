// Stand-in for the host's material classes (assembly KX.Models.Post.EntityTypes):
// only the members the post-solver bridge reads, settable so that tests can
// build any material. Array members hold one entry per component (orthotropic
// triples, six conductivities, three expansion coefficients).
namespace KX.Models.Post.EntityTypes.Materials
{
    public abstract class EntityBase
    {
        public int Index { get; set; }
    }

    public abstract class SubMaterialBase
    {
    }

    public abstract class MaterialBase : EntityBase
    {
        public SubMaterialBase SubMaterial { get; set; }
    }

    public class LinearISO : MaterialBase
    {
        public double Density { get; set; }
        public double YoungsModulus { get; set; }
        public double ShearModulus { get; set; }
        public double PoissonRatio { get; set; }
        public double Zeta { get; set; }
        public double ReferenceTemperature { get; set; }
        public double SpecificHeat { get; set; }
        public double[] ThermalConductivity { get; set; }
        public double[] ThermalExpansionCoefficient { get; set; }
    }

    public class LinearOrthotropic : MaterialBase
    {
        public double Density { get; set; }
        public double Zeta { get; set; }
        public double ReferenceTemperature { get; set; }
        public double SpecificHeat { get; set; }
        public double[] YoungsModulus { get; set; }
        public double[] ShearModulus { get; set; }
        public double[] PoissonRatio { get; set; }
        public double[] ThermalConductivity { get; set; }
        public double[] ThermalExpansionCoefficient { get; set; }
    }

    public class LinearOrthogonal : MaterialBase
    {
        public double Density { get; set; }
        public double PoissonRatio { get; set; }
        public double Zeta { get; set; }
    }

    public class NonlinearISOThermal : MaterialBase
    {
        public double Density { get; set; }
        public double PoissonRatio { get; set; }
        public double Zeta { get; set; }
        public double ReferenceTemperature { get; set; }
        public int SplineIndexForYoungsModulus { get; set; }
        public int SplineIndexForThermalExpansionCoefficient { get; set; }
        public int SplineIndexForThermalConductivity { get; set; }
        public int SplineIndexForSpecificHeat { get; set; }
    }

    public class NeoHook : MaterialBase
    {
        public double Density { get; set; }
        public double Zeta { get; set; }
    }

    public class Arruda : MaterialBase
    {
        public double Density { get; set; }
        public double Zeta { get; set; }
    }

    public class Ogden : MaterialBase
    {
        public double Density { get; set; }
        public double Zeta { get; set; }
    }

    public class Mooney : MaterialBase
    {
        public double Density { get; set; }
        public double Zeta { get; set; }
    }

    public class LowDensityFoam : MaterialBase
    {
        public double Density { get; set; }
        public double Zeta { get; set; }
    }

    public class PlasticBi : MaterialBase
    {
        public int ReferenceMaterialIndex { get; set; }
    }

    public class PlasticMulti : MaterialBase
    {
        public int ReferenceMaterialIndex { get; set; }
    }

    public class SubNeoHook : SubMaterialBase
    {
        public double C10 { get; set; }
        public double D { get; set; }
    }

    public class SubArruda : SubMaterialBase
    {
        public double Mu { get; set; }
        public double Lambda { get; set; }
        public double D { get; set; }
    }

    // One term of the Ogden law per entry of Mu, Alpha and D.
    public class SubOgden : SubMaterialBase
    {
        public double[] Mu { get; set; }
        public double[] Alpha { get; set; }
        public double[] D { get; set; }
    }

    public class SubMooney : SubMaterialBase
    {
        public double C10 { get; set; }
        public double C01 { get; set; }
        public double D { get; set; }
    }

    public class SubPlasticBi : SubMaterialBase
    {
        public double PlaHardModulus { get; set; }
        public double InitYieldStress { get; set; }
        public double Value { get; set; }
        public int Type { get; set; }
    }

    // The multilinear curve: Strain and Stress of equal length.
    public class SubPlasticMulti : SubMaterialBase
    {
        public double InitYieldStress { get; set; }
        public double Value { get; set; }
        public int Type { get; set; }
        public double[] Strain { get; set; }
        public double[] Stress { get; set; }
    }

    public class SubLowDensityFoam : SubMaterialBase
    {
        public double YoungsModulus { get; set; }
        public int ReferenceSplineIndex { get; set; }
    }
}
