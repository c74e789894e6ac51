// Construction of PostSlv: materials reach the post-solver at their Index,
// refused host entries name the member, and disposal releases everything once.
using System;
using KX.Models.Post;
using KX.Models.Post.EntityTypes.Materials;
using Zq.Testing;

namespace KX.Models.Post.Tests
{
    [TestFixture]
    public class PostSlvConversionTests
    {
        // Element sxx of a uniform stretch: (lambda + 2 mu) eps = E (1 - nu) / ((1 + nu)(1 - 2 nu)) eps.
        static float StretchedSxx(PostSlv slv, TestPart part = null)
        {
            part = part ?? Model.TwoCubes();
            slv.Contour_Start(part, Model.Positions(), new double[36], Model.Identity(), 0);
            var estress = new float[24];
            slv.Contour_Element_Stress(Model.Positions(Model.Eps), new double[36], Model.Identity(), estress);
            return estress[0];
        }

        [Test]
        public void MaterialsArePlacedByTheirIndex()
        {
            // Host order: Index 1 (E 400) first, then Index 0 (E 200).
            var materials = new MaterialBase[] { Model.Steel(1, 400), Model.Steel(0, 200) };
            using (var first = new PostSlv(new IFEProperty[] { new TestSolid(0) }, materials))
                Assert.AreClose(240 * Model.Eps, StretchedSxx(first), 1e-5);
            using (var second = new PostSlv(new IFEProperty[] { new TestSolid(1) }, materials))
                Assert.AreClose(480 * Model.Eps, StretchedSxx(second), 1e-5);
        }

        [Test]
        public void RefusedHostEntriesNameTheirMember()
        {
            var solid = new IFEProperty[] { new TestSolid(0) };
            var steel = new MaterialBase[] { Model.Steel(0) };
            var shortConductivity = Model.Steel(0);
            shortConductivity.ThermalConductivity = new double[5];
            var ogden = new Ogden { Index = 0, SubMaterial = new SubOgden { Mu = new double[3], Alpha = new double[2],
                                                                           D = new double[3] } };
            var beam = new TestBeam { ReferenceVector = new double[3], MomentOfArea = new double[5] };
            var cases = new[]
            {
                Tuple.Create("null property", (Action)(() => new PostSlv(new IFEProperty[] { null }, steel)),
                             typeof(ArgumentNullException), "feproperties[0]"),
                Tuple.Create("null material", (Action)(() => new PostSlv(solid, new MaterialBase[] { null })),
                             typeof(ArgumentNullException), "materials[0]"),
                Tuple.Create("Index past the materials",
                             (Action)(() => new PostSlv(solid, new MaterialBase[] { Model.Steel(1) })),
                             typeof(ArgumentOutOfRangeException), "materials[0].Index"),
                Tuple.Create("MaterialSequence past the materials",
                             (Action)(() => new PostSlv(new IFEProperty[] { new TestSolid(1) }, steel)),
                             typeof(ArgumentOutOfRangeException), "feproperties[0].MaterialSequence"),
                Tuple.Create("five conductivities",
                             (Action)(() => new PostSlv(solid, new MaterialBase[] { shortConductivity })),
                             typeof(ArgumentException), "materials[0].ThermalConductivity"),
                Tuple.Create("Alpha shorter than Mu", (Action)(() => new PostSlv(solid, new MaterialBase[] { ogden })),
                             typeof(ArgumentException), "materials[0].SubMaterial.Alpha"),
                Tuple.Create("five section moments", (Action)(() => new PostSlv(new IFEProperty[] { beam }, steel)),
                             typeof(ArgumentException), "feproperties[0].MomentOfArea"),
            };
            foreach (var c in cases)
            {
                Exception e = null;
                try
                {
                    c.Item2();
                }
                catch (Exception ex)
                {
                    e = ex;
                }
                Assert.IsTrue(e != null, c.Item1 + ": nothing thrown");
                Assert.AreEqual(c.Item3, e.GetType(), c.Item1);
                Assert.AreEqual(c.Item4, ((ArgumentException)e).ParamName, c.Item1);
            }
        }

        [Test]
        public void PropertiesOfOtherKindsAndUnknownMaterialsAreAccepted()
        {
            var properties = new IFEProperty[] { new TestOtherProperty(), new TestSolid(0),
                                                 new TestShell { Thickness = 0.1, Orientation = Model.Identity() } };
            var materials = new MaterialBase[] { Model.Steel(0), new PlasticBi { Index = 1, ReferenceMaterialIndex = 0,
                                                                               SubMaterial = new SubPlasticBi() } };
            using (var slv = new PostSlv(properties, materials))
            {
                TestPart part = Model.TwoCubes();
                part.Properties[0] = part.Properties[1] = 1;
                Assert.AreClose(240 * Model.Eps, StretchedSxx(slv, part), 1e-5);
            }
        }

        [Test]
        public void DisposeReleasesOnceAndLaterCallsAreRefused()
        {
            PostSlv slv = Model.NewPostSlv();
            TestPart part = Model.TwoCubes();
            slv.Contour_Start(part, Model.Positions(), new double[36], Model.Identity(), 0);
            slv.Dispose();
            slv.Dispose();
            Assert.Throws<ObjectDisposedException>(
                () => slv.Contour_Start(part, Model.Positions(), new double[36], Model.Identity(), 0));
            Assert.Throws<InvalidOperationException>(
                () => slv.Contour_Element_Strain(Model.Positions(), new double[36], Model.Identity(), new float[48]));
            Assert.Throws<ObjectDisposedException>(
                () => slv.Contact_Result_Init("model.pslv", new ContactPairsInfo(), null, null, null, false));
        }
    }
}
