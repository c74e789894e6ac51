// Contours through PostSlv on two stretched unit cubes: the closed-form
// strain and stress in exactly the rows the host's arrays hold, and the
// refusal of steps that do not match the open contour.
using System;
using KX.Models.Post;
using Zq.Testing;

namespace KX.Models.Post.Tests
{
    [TestFixture]
    public class PostSlvContourTests
    {
        PostSlv slv;
        TestPart part;
        readonly double[] x0 = Model.Positions();
        readonly double[] x = Model.Positions(Model.Eps);
        readonly double[] angles = new double[36];

        [SetUp]
        public void SetUp()
        {
            slv = Model.NewPostSlv();
            part = Model.TwoCubes();
        }

        [TearDown]
        public void TearDown()
        {
            slv.Dispose();
        }

        // x' = (1 + eps) x with E 200, nu 0.25: exx = eps; sxx = 240 eps, syy = szz = 80 eps.
        static void ExpectStrainRows(float[] a, int rows)
        {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < 24; ++c)
                    Assert.IsTrue(Math.Abs(a[24 * r + c] - (c % 12 == 0 ? Model.Eps : 0)) <= 1e-8,
                                  "strain row " + r + " value " + c + ": " + a[24 * r + c]);
        }

        static void ExpectStressRows(float[] a, int rows)
        {
            double[] s = { 240 * Model.Eps, 80 * Model.Eps, 80 * Model.Eps, 0, 0, 0 };
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < 12; ++c)
                    Assert.IsTrue(Math.Abs(a[12 * r + c] - s[c % 6]) <= 1e-6, "stress row " + r + " value " + c);
        }

        [Test]
        public void NodeAndElementContourFillsItsRows()
        {
            slv.Contour_Start(part, x0, angles, Model.Identity(), 0);
            var nstrain = new float[24 * 12 + 1];
            nstrain[24 * 12] = -1;
            slv.Contour_Node_Strain(x, angles, Model.Identity(), nstrain);
            ExpectStrainRows(nstrain, 12);
            Assert.AreEqual(-1f, nstrain[24 * 12]);
            var nstress = new float[12 * 12];
            slv.Contour_Node_Stress(x, angles, Model.Identity(), nstress);
            ExpectStressRows(nstress, 12);
            var estrain = new float[24 * 2];
            slv.Contour_Element_Strain(x, angles, Model.Identity(), estrain);
            ExpectStrainRows(estrain, 2);
            var estress = new float[12 * 2];
            slv.Contour_Element_Stress(x, angles, Model.Identity(), estress);
            ExpectStressRows(estress, 2);
            slv.Contour_End();
            slv.Contour_End();
        }

        [Test]
        public void ElementNodeContourFillsOneRowPerElementNode()
        {
            part.NoLists = true;  // element-node values need no node-to-element lists
            slv.Contour_Start(part, x0, angles, Model.Identity(), 0);
            slv.Contour_Start(part, x0, angles, Model.Identity(), 1);  // replaces the first
            var enstrain = new float[24 * 16];
            slv.Contour_ElementNode_Strain(x, angles, Model.Identity(), enstrain, 1);
            ExpectStrainRows(enstrain, 16);
            var enstress = new float[12 * 16];
            slv.Contour_ElementNode_Stress(x, angles, Model.Identity(), enstress, 2);
            ExpectStressRows(enstress, 16);
        }

        [Test]
        public void StepsThatDoNotMatchTheContourAreRefused()
        {
            var big = new float[24 * 16];
            Assert.Throws<InvalidOperationException>(() => slv.Contour_Node_Strain(x, angles, Model.Identity(), big));

            slv.Contour_Start(part, x0, angles, Model.Identity(), 1);
            Assert.Throws<InvalidOperationException>(() => slv.Contour_Node_Stress(x, angles, Model.Identity(), big));
            Assert.Throws<ArgumentOutOfRangeException>(
                () => slv.Contour_ElementNode_Strain(x, angles, Model.Identity(), big, 0));

            part.NoLists = true;
            slv.Contour_Start(part, x0, angles, Model.Identity(), 0);
            Assert.Throws<InvalidOperationException>(
                () => slv.Contour_ElementNode_Stress(x, angles, Model.Identity(), big, 1));
            Assert.Throws<InvalidOperationException>(() => slv.Contour_Node_Strain(x, angles, Model.Identity(), big));
            slv.Contour_Element_Strain(x, angles, Model.Identity(), big);  // element values need no lists

            var e = Assert.Throws<ArgumentOutOfRangeException>(
                () => slv.Contour_Element_Stress(x, angles, Model.Identity(), new float[23]));
            Assert.AreEqual("estress", e.ParamName);
            e = Assert.Throws<ArgumentOutOfRangeException>(
                () => slv.Contour_Element_Stress(new double[35], angles, Model.Identity(), big));
            Assert.AreEqual("pRC", e.ParamName);
            Assert.Throws<ArgumentException>(() => slv.Contour_Element_Stress(x, angles, new double[8], big));
        }

        [Test]
        public void AStepAfterAPlotOfAnotherMeshIsRefused()
        {
            slv.Contour_Start(part, x0, angles, Model.Identity(), 0);
            TestPart other = Model.TwoCubes();
            double[] rows = Model.Rows(other, x, 0);
            slv.Plot_Element_strain(other, rows, new double[24], Model.Identity(), Model.Rows(other, x0, 0),
                                    new double[24], Model.Identity(), 0, 500, new double[12]);
            Assert.Throws<InvalidOperationException>(
                () => slv.Contour_Element_Strain(x, angles, Model.Identity(), new float[48]));
            // Plots of the contour's own mesh keep it.
            slv.Contour_Start(part, x0, angles, Model.Identity(), 0);
            slv.Plot_Element_strain(part, rows, new double[24], Model.Identity(), Model.Rows(part, x0, 0),
                                    new double[24], Model.Identity(), 0, 500, new double[12]);
            slv.Contour_Element_Strain(x, angles, Model.Identity(), new float[48]);
        }

        [Test]
        public void AFailedStartKeepsNoContour()
        {
            Assert.Throws<ArgumentOutOfRangeException>(
                () => slv.Contour_Start(part, new double[35], angles, Model.Identity(), 0));
            Assert.Throws<InvalidOperationException>(
                () => slv.Contour_Element_Strain(x, angles, Model.Identity(), new float[48]));
        }
    }
}
