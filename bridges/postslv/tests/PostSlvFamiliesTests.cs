// A shell and a beam through PostSlv: a Quad4 plate and a Line2 bar, both
// stretched uniformly along x, as a contour and as XY plots.
using System;
using KX.Models.Post;
using KX.Models.Post.EntityTypes.Materials;
using Zq.Testing;

namespace KX.Models.Post.Tests
{
    [TestFixture]
    public class PostSlvFamiliesTests
    {
        // Rows 0-3: the unit square plate in z = 0; rows 4, 5: the bar from (0, 2, 0) to (2, 2, 0).
        static TestPart PlateAndBar()
        {
            var part = new TestPart { Nodes = 6 };
            part.Add(ElementType.Quad4, new uint[] { 0, 1, 2, 3 }, 0);
            part.Add(ElementType.Line2, new uint[] { 4, 5 }, 1);
            return part;
        }

        static double[] Positions(double stretch)
        {
            double[] x = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 2, 0, 2, 2, 0 };
            for (int n = 0; n < 6; ++n)
                x[3 * n] *= 1 + stretch;
            return x;
        }

        static PostSlv NewPostSlv()
        {
            var shell = new TestShell { Name = "plate", Thickness = 0.1, Orientation = Model.Identity() };
            var beam = new TestBeam { Name = "bar", Area = 0.01, MomentOfArea = new double[6],
                                      ReferenceVector = new double[] { 0, 0, 1 } };
            return new PostSlv(new IFEProperty[] { shell, beam }, new MaterialBase[] { Model.Steel(0) });
        }

        static void Near(double expected, double actual, string what)
        {
            Assert.IsTrue(Math.Abs(expected - actual) <= 1e-6 * Math.Max(1, Math.Abs(expected)),
                          what + ": expected " + expected.ToString("R") + ", got " + actual.ToString("R"));
        }

        // Plate, plane stress (E 200, nu 0.25): exx = eps, eyy = 0; sxx = E / (1 - nu^2) eps,
        // syy = nu sxx, szz = 0, on both layers. Bar, uniaxial: exx = eps, sxx = E eps.
        static readonly double Eps = Model.Eps;
        static readonly double PlateSxx = 200 / (1 - 0.0625) * Eps;

        [Test]
        public void ContourOfAPlateAndABar()
        {
            using (PostSlv slv = NewPostSlv())
            {
                TestPart part = PlateAndBar();
                var angles = new double[18];
                slv.Contour_Start(part, Positions(0), angles, Model.Identity(), 0);
                var estrain = new float[24 * 2];
                var estress = new float[12 * 2];
                slv.Contour_Element_Strain(Positions(Eps), angles, Model.Identity(), estrain);
                slv.Contour_Element_Stress(Positions(Eps), angles, Model.Identity(), estress);
                for (int layer = 0; layer < 2; ++layer)
                {
                    string l = " (layer " + (layer + 1) + ")";
                    Near(Eps, estrain[12 * layer], "plate exx" + l);
                    Near(0, estrain[12 * layer + 1], "plate eyy" + l);
                    Near(0, estrain[12 * layer + 3], "plate gxy" + l);
                    Near(PlateSxx, estress[6 * layer], "plate sxx" + l);
                    Near(0.25 * PlateSxx, estress[6 * layer + 1], "plate syy" + l);
                    Near(0, estress[6 * layer + 2], "plate szz" + l);
                    Near(Eps, estrain[24 + 12 * layer], "bar exx" + l);
                    Near(200 * Eps, estress[12 + 6 * layer], "bar sxx" + l);
                }
                var nstress = new float[12 * 6];
                slv.Contour_Node_Stress(Positions(Eps), angles, Model.Identity(), nstress);
                Near(PlateSxx, nstress[12 * 2], "plate node 2 sxx");
                Near(200 * Eps, nstress[12 * 5], "bar node 5 sxx");
            }
        }

        [Test]
        public void PlotsOfAPlateAndABar()
        {
            using (PostSlv slv = NewPostSlv())
            {
                TestPart part = PlateAndBar();
                double[] x0 = Positions(0), x = Positions(Eps);
                var stress = new double[6];
                slv.Plot_Element_stress(part, Model.Rows(part, x, 0), new double[12], Model.Identity(),
                                        Model.Rows(part, x0, 0), new double[12], Model.Identity(), 1, 500, stress);
                Near(PlateSxx, stress[0], "plate sxx (lower layer)");
                Near(0.25 * PlateSxx, stress[1], "plate syy (lower layer)");
                var strain = new double[12];
                slv.Plot_Node_strain(part, Model.Rows(part, x, 1), new double[6], Model.Identity(),
                                     Model.Rows(part, x0, 1), new double[6], Model.Identity(), 0, 105, strain);
                Near(Eps, strain[0], "bar exx at node 5");
                for (int c = 6; c < 12; ++c)
                    Assert.AreEqual(0.0, strain[c], "spare strain value " + c);
            }
        }
    }
}
