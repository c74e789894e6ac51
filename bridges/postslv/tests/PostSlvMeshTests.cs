// The mesh adapter through PostSlv: one adapter per mesh object, a failed
// build that keeps nothing, XY plots from the rows of the visited elements,
// and host exceptions of the live lookups passed on unchanged.
using System;
using System.Collections.Generic;
using KX.Models.Post;
using Zq.Testing;

namespace KX.Models.Post.Tests
{
    [TestFixture]
    public class PostSlvMeshTests
    {
        PostSlv slv;
        readonly double[] x0 = Model.Positions();
        readonly double[] x = Model.Positions(Model.Eps);

        [SetUp]
        public void SetUp()
        {
            slv = Model.NewPostSlv();
        }

        [TearDown]
        public void TearDown()
        {
            slv.Dispose();
        }

        void PlotElement(TestPart part, double[] strain)
        {
            slv.Plot_Element_strain(part, Model.Rows(part, x, 0), new double[24], Model.Identity(),
                                    Model.Rows(part, x0, 0), new double[24], Model.Identity(), 0, 500, strain);
        }

        [Test]
        public void OneAdapterPerMeshObject()
        {
            TestPart a = Model.TwoCubes(), b = Model.TwoCubes();
            var strain = new double[12];
            PlotElement(a, strain);
            PlotElement(a, strain);
            Assert.AreEqual(1, a.Reads);
            PlotElement(b, strain);
            PlotElement(a, strain);  // switching back builds a third
            Assert.AreEqual(1, b.Reads);
            Assert.AreEqual(2, a.Reads);
        }

        [Test]
        public void AFailedBuildKeepsNeitherAdapterNorMesh()
        {
            TestPart good = Model.TwoCubes(), bad = Model.TwoCubes();
            bad.Properties[1] = 3;  // no such property
            var strain = new double[12];
            PlotElement(good, strain);
            var e = Assert.Throws<ArgumentOutOfRangeException>(() => PlotElement(bad, strain));
            Assert.AreEqual("part.UserProperty(0, 1)", e.ParamName);
            Assert.Throws<ArgumentOutOfRangeException>(() => PlotElement(bad, strain));  // built again, refused again
            Assert.AreEqual(2, bad.Reads);
            PlotElement(good, strain);
            Assert.AreEqual(2, good.Reads);

            TestPart overfull = Model.TwoCubes();
            overfull.ElementsNodeCountOverride = 15;  // the lists hold 16 nodes
            e = Assert.Throws<ArgumentOutOfRangeException>(() => PlotElement(overfull, strain));
            Assert.AreEqual("part.ElementNodes(1)", e.ParamName);
        }

        [Test]
        public void PlotsOfANodeAndOfAnElement()
        {
            TestPart part = Model.TwoCubes();
            // Node 1 (identifier 101) lies in both cubes: the rows of both, in list order.
            var strain = new double[12];
            slv.Plot_Node_strain(part, Model.Rows(part, x, 0, 1), new double[48], Model.Identity(),
                                 Model.Rows(part, x0, 0, 1), new double[48], Model.Identity(), 0, 101, strain);
            for (int c = 0; c < 12; ++c)
                Assert.IsTrue(Math.Abs(strain[c] - (c == 0 ? Model.Eps : 0)) <= 1e-9, "strain " + c);
            // Only the 6 stress values are written.
            var stress = new double[8];
            stress[6] = stress[7] = -1;
            slv.Plot_Element_stress(part, Model.Rows(part, x, 1), new double[24], Model.Identity(),
                                    Model.Rows(part, x0, 1), new double[24], Model.Identity(), 0, 501, stress);
            double[] s = { 240 * Model.Eps, 80 * Model.Eps, 80 * Model.Eps, 0, 0, 0, -1, -1 };
            for (int c = 0; c < 8; ++c)
                Assert.IsTrue(Math.Abs(stress[c] - s[c]) <= 1e-9, "stress " + c);
            // Rows for one cube do not serve a node of two.
            var ex = Assert.Throws<ArgumentOutOfRangeException>(
                () => slv.Plot_Node_stress(part, Model.Rows(part, x, 0), new double[24], Model.Identity(),
                                           Model.Rows(part, x0, 0), new double[24], Model.Identity(), 0, 101,
                                           new double[6]));
            Assert.AreEqual("pRC", ex.ParamName);
            Assert.Throws<ArgumentException>(
                () => slv.Plot_Node_stress(part, x, x, Model.Identity(), x0, x0, Model.Identity(), 0, 101, new double[5]));
        }

        [Test]
        public void HostExceptionsOfTheLookupsPassUnchanged()
        {
            TestPart part = Model.TwoCubes();
            var strain = new double[12];
            PlotElement(part, strain);
            var failure = new KeyNotFoundException("no element 500");
            part.LookupFailure = failure;
            var e = Assert.Throws<KeyNotFoundException>(() => PlotElement(part, strain));
            Assert.IsTrue(ReferenceEquals(failure, e));
            part.LookupFailure = null;
            PlotElement(part, strain);  // the adapter stays usable
            Assert.AreEqual(1, part.Reads);
            // A host without node-to-element lists fails a node plot with its own exception.
            part.NoLists = true;
            Assert.Throws<NullReferenceException>(
                () => slv.Plot_Node_strain(part, x, x, Model.Identity(), x0, x0, Model.Identity(), 0, 101, strain));
        }
    }
}
