// PostSlv: the post-solver for the host application. It is built from the
// finite-element properties and materials that the host's meshes refer to,
// converted once into the native material table and property array; the
// contour, plot, contact, fatigue, HPC and kinematic members (the other parts
// of this class) hand them with the host's arrays to the post-solver.
//
// A PostSlv owns its native objects until Dispose (it has no finalizer): the
// mesh adapter, the material table, the property array, an open contour and
// a contact-mapping object. Calls on one PostSlv must not overlap.
using System;
using System.Collections.Generic;
using KX.Models.Post.EntityTypes.Materials;
using Zq.Bridges.Interop;

namespace KX.Models.Post
{
    public partial class PostSlv : IDisposable
    {
        IntPtr m_pMaterialInfo;
        IntPtr m_pFEProperties;
        IDataPart m_DataPart;
        IntPtr m_pInterfacePart;
        IntPtr m_pContourdata;
        IntPtr m_pContactResultMapping;
        ContactPairsInfo contactPairsInfo;

        // Converts the materials, then the properties. A refused entry (null,
        // a material Index or MaterialSequence outside the materials, a host
        // array shorter than its kind needs) throws, and nothing is kept.
        public PostSlv(IFEProperty[] feproperties, MaterialBase[] materials)
        {
            if (feproperties == null)
                throw new ArgumentNullException("feproperties");
            if (materials == null)
                throw new ArgumentNullException("materials");
            BuildMaterialInfo(materials);
            try
            {
                BuildFEPropertyInfo(feproperties, materials.Length);
            }
            catch
            {
                Shim.Release(ref m_pMaterialInfo, NativeMethods.zqb_postslv_materials_destroy);
                throw;
            }
        }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        // Releases, in this order, the mesh adapter, the material table, the
        // property array, the open contour and the contact-mapping object; a
        // second call finds nothing to release.
        protected virtual void Dispose(bool disposing)
        {
            if (!disposing)
                return;
            ReleaseInterfacePart();
            Shim.Release(ref m_pMaterialInfo, NativeMethods.zqb_postslv_materials_destroy);
            Shim.Release(ref m_pFEProperties, NativeMethods.zqb_postslv_properties_destroy);
            Contour_End();
            Contact_Result_Release();
        }

        IntPtr Materials
        {
            get { return Shim.Live(m_pMaterialInfo, "PostSlv"); }
        }

        IntPtr Properties
        {
            get { return Shim.Live(m_pFEProperties, "PostSlv"); }
        }

        void BuildMaterialInfo(MaterialBase[] materials)
        {
            var records = new MaterialRecord[materials.Length];
            var values = new List<double>();
            for (int i = 0; i < materials.Length; ++i)
            {
                string name = "materials[" + i + "]";
                MaterialBase m = materials[i];
                if (m == null)
                    throw new ArgumentNullException(name);
                records[i] = NewMaterialRecord(m.Index);
                FillMaterial(ref records[i], m, name);
                SubMaterialSet(ref records[i], m.SubMaterial, values, name + ".SubMaterial");
            }
            var st = new ZqbStatus();
            IntPtr table;
            Shim.Check(NativeMethods.zqb_postslv_materials_create(ref st, records, records.Length, values.ToArray(),
                                                                  values.Count, out table), ref st);
            m_pMaterialInfo = table;
        }

        static MaterialRecord NewMaterialRecord(int index)
        {
            return new MaterialRecord
            {
                Index = index,
                Conductivity = new double[6],
                Expansion = new double[3],
                YoungOrtho = new double[3],
                ShearOrtho = new double[3],
                PoissonOrtho = new double[3],
            };
        }

        // The first host class in the table's order that m is an instance of.
        static void FillMaterial(ref MaterialRecord r, MaterialBase m, string name)
        {
            if (m is LinearISO)
            {
                var x = (LinearISO)m;
                r.MaterialClass = (int)MaterialClass.LinearISO;
                r.Density = x.Density;
                r.Young = x.YoungsModulus;
                r.Shear = x.ShearModulus;
                r.Poisson = x.PoissonRatio;
                r.Zeta = x.Zeta;
                r.RefTemperature = x.ReferenceTemperature;
                r.SpecificHeat = x.SpecificHeat;
                Copy(x.ThermalConductivity, r.Conductivity, name + ".ThermalConductivity");
                Copy(x.ThermalExpansionCoefficient, r.Expansion, name + ".ThermalExpansionCoefficient");
            }
            else if (m is LinearOrthotropic)
            {
                var x = (LinearOrthotropic)m;
                r.MaterialClass = (int)MaterialClass.LinearOrthotropic;
                r.Density = x.Density;
                r.Zeta = x.Zeta;
                r.RefTemperature = x.ReferenceTemperature;
                r.SpecificHeat = x.SpecificHeat;
                Copy(x.YoungsModulus, r.YoungOrtho, name + ".YoungsModulus");
                Copy(x.ShearModulus, r.ShearOrtho, name + ".ShearModulus");
                Copy(x.PoissonRatio, r.PoissonOrtho, name + ".PoissonRatio");
                Copy(x.ThermalConductivity, r.Conductivity, name + ".ThermalConductivity");
                Copy(x.ThermalExpansionCoefficient, r.Expansion, name + ".ThermalExpansionCoefficient");
            }
            else if (m is LinearOrthogonal)
            {
                var x = (LinearOrthogonal)m;
                r.MaterialClass = (int)MaterialClass.LinearOrthogonal;
                r.Density = x.Density;
                r.Poisson = x.PoissonRatio;
                r.Zeta = x.Zeta;
            }
            else if (m is NonlinearISOThermal)
            {
                var x = (NonlinearISOThermal)m;
                r.MaterialClass = (int)MaterialClass.NonlinearISOThermal;
                r.Density = x.Density;
                r.Poisson = x.PoissonRatio;
                r.Zeta = x.Zeta;
                r.RefTemperature = x.ReferenceTemperature;
                r.SplineYoung = x.SplineIndexForYoungsModulus;
                r.SplineExpansion = x.SplineIndexForThermalExpansionCoefficient;
                r.SplineConductivity = x.SplineIndexForThermalConductivity;
                r.SplineSpecificHeat = x.SplineIndexForSpecificHeat;
            }
            else if (m is NeoHook)
                SetDensityZeta(ref r, MaterialClass.NeoHook, ((NeoHook)m).Density, ((NeoHook)m).Zeta);
            else if (m is Arruda)
                SetDensityZeta(ref r, MaterialClass.Arruda, ((Arruda)m).Density, ((Arruda)m).Zeta);
            else if (m is Ogden)
                SetDensityZeta(ref r, MaterialClass.Ogden, ((Ogden)m).Density, ((Ogden)m).Zeta);
            else if (m is Mooney)
                SetDensityZeta(ref r, MaterialClass.Mooney, ((Mooney)m).Density, ((Mooney)m).Zeta);
            else if (m is PlasticBi)
            {
                r.MaterialClass = (int)MaterialClass.PlasticBi;
                r.SeqRefMaterial = ((PlasticBi)m).ReferenceMaterialIndex;
            }
            else if (m is PlasticMulti)
            {
                r.MaterialClass = (int)MaterialClass.PlasticMulti;
                r.SeqRefMaterial = ((PlasticMulti)m).ReferenceMaterialIndex;
            }
            else if (m is LowDensityFoam)
                SetDensityZeta(ref r, MaterialClass.LowDensityFoam, ((LowDensityFoam)m).Density,
                               ((LowDensityFoam)m).Zeta);
        }

        static void SetDensityZeta(ref MaterialRecord r, MaterialClass c, double density, double zeta)
        {
            r.MaterialClass = (int)c;
            r.Density = density;
            r.Zeta = zeta;
        }

        // Files the sub-material under the code of its class; a null one, or
        // one of another class, is not filed (the table groups them by code).
        static void SubMaterialSet(ref MaterialRecord r, SubMaterialBase subMaterial, List<double> dicSubMaterial,
                                   string name)
        {
            if (subMaterial is SubNeoHook)
            {
                var s = (SubNeoHook)subMaterial;
                r.SubCode = 1101;
                r.SubC10 = s.C10;
                r.SubD = s.D;
            }
            else if (subMaterial is SubArruda)
            {
                var s = (SubArruda)subMaterial;
                r.SubCode = 1102;
                r.SubMu = s.Mu;
                r.SubLambda = s.Lambda;
                r.SubD = s.D;
            }
            else if (subMaterial is SubOgden)
            {
                var s = (SubOgden)subMaterial;
                r.SubCode = 1103;
                FileTerms(ref r, dicSubMaterial, name, new[] { "Mu", "Alpha", "D" }, s.Mu, s.Alpha, s.D);
            }
            else if (subMaterial is SubMooney)
            {
                var s = (SubMooney)subMaterial;
                r.SubCode = 1104;
                r.SubC10 = s.C10;
                r.SubC01 = s.C01;
                r.SubD = s.D;
            }
            else if (subMaterial is SubPlasticBi)
            {
                var s = (SubPlasticBi)subMaterial;
                r.SubCode = 1201;
                r.SubHardModulus = s.PlaHardModulus;
                r.SubInitYieldStress = s.InitYieldStress;
                r.SubValue = s.Value;
                r.SubType = s.Type;
            }
            else if (subMaterial is SubPlasticMulti)
            {
                var s = (SubPlasticMulti)subMaterial;
                r.SubCode = 1202;
                r.SubInitYieldStress = s.InitYieldStress;
                r.SubValue = s.Value;
                r.SubType = s.Type;
                FileTerms(ref r, dicSubMaterial, name, new[] { "Strain", "Stress" }, s.Strain, s.Stress);
            }
            else if (subMaterial is SubLowDensityFoam)
            {
                var s = (SubLowDensityFoam)subMaterial;
                r.SubCode = 1301;
                r.SubYoung = s.YoungsModulus;
                r.SubRefSpline = s.ReferenceSplineIndex;
            }
        }

        void BuildFEPropertyInfo(IFEProperty[] febodies, int materialCount)
        {
            var records = new PropertyRecord[febodies.Length];
            var names = new List<ushort>();
            for (int i = 0; i < febodies.Length; ++i)
            {
                string name = "feproperties[" + i + "]";
                IFEProperty p = febodies[i];
                if (p == null)
                    throw new ArgumentNullException(name);
                var r = new PropertyRecord
                {
                    RefVector = new double[3],
                    MomentArea = new double[6],
                    Orientation = new double[9],
                };
                if (p is IBeamProperty)
                {
                    var b = (IBeamProperty)p;
                    r.Kind = (int)PropertyKind.Beam;
                    Copy(b.ReferenceVector, r.RefVector, name + ".ReferenceVector");
                    r.Area = b.Area;
                    Copy(b.MomentOfArea, r.MomentArea, name + ".MomentOfArea");
                }
                else if (p is IShellProperty)
                {
                    var s = (IShellProperty)p;
                    r.Kind = (int)PropertyKind.Shell;
                    r.Thickness = s.Thickness;
                    Copy(s.Orientation, r.Orientation, name + ".Orientation");
                }
                else if (p is ISolidProperty)
                {
                    r.Kind = (int)PropertyKind.Solid;
                    Copy(((ISolidProperty)p).Orientation, r.Orientation, name + ".Orientation");
                }
                if (r.Kind != (int)PropertyKind.Other)
                {
                    r.MaterialSequence = p.MaterialSequence;
                    r.NameFirst = names.Count;
                    string text = ((KX.IHasName)p).Name ?? "";
                    foreach (char c in text)
                        names.Add(c);
                    names.Add(0);
                }
                records[i] = r;
            }
            var st = new ZqbStatus();
            IntPtr properties;
            Shim.Check(NativeMethods.zqb_postslv_properties_create(ref st, records, records.Length, names.ToArray(),
                                                                   names.Count, materialCount, out properties),
                       ref st);
            m_pFEProperties = properties;
        }

        // The first to.Length values of a host array that must hold at least as many.
        static void Copy(double[] from, double[] to, string name)
        {
            Shim.RequireLength(from, to.Length, name);
            Array.Copy(from, to, to.Length);
        }

        // Appends the terms of a sub-material to values, array after array: as
        // many terms as the first array holds, which the others must hold too.
        static void FileTerms(ref MaterialRecord r, List<double> values, string name, string[] members,
                              params double[][] arrays)
        {
            if (arrays[0] == null)
                throw new ArgumentNullException(name + "." + members[0]);
            int terms = arrays[0].Length;
            for (int a = 1; a < arrays.Length; ++a)
                Shim.RequireLength(arrays[a], terms, name + "." + members[a]);
            r.SubTerms = terms;
            r.SubFirst = values.Count;
            foreach (double[] array in arrays)
                for (int k = 0; k < terms; ++k)
                    values.Add(array[k]);
        }
    }
}
