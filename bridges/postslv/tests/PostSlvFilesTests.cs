// Fatigue, HPC merge and kinematics through PostSlv: the result file after a
// failed fatigue job, the merge on the path without its extension, and the
// kinematic operations against hand values.
using System;
using System.IO;
using KX.Models.Post;
using Zq.Testing;

namespace KX.Models.Post.Tests
{
    [TestFixture]
    public class PostSlvFilesTests
    {
        string dir;

        [SetUp]
        public void SetUp()
        {
            dir = Path.Combine(Path.GetTempPath(), "zq_postslv_" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(dir);
        }

        [TearDown]
        public void TearDown()
        {
            Directory.Delete(dir, true);
        }

        [Test]
        public void FailedFatigueJobDeletesOnlyTheResultItOpened()
        {
            using (PostSlv slv = Model.NewPostSlv())
            {
                string body = Path.Combine(dir, "body");
                File.WriteAllText(body + ".zqfrf", "earlier result");
                // No input: the job fails before it opens its result file.
                var e = Assert.Throws<Exception>(() => slv.RunFatigueAnalysis(body + ".zqfif"));
                Assert.IsTrue(e.Message.StartsWith("Cannot open FATIGUE INPUT FILE(.zqfif)"), e.Message);
                Assert.AreEqual("earlier result", File.ReadAllText(body + ".zqfrf"));
                // An input whose header is cut short fails after the result file was opened.
                File.WriteAllText(body + ".zqfif", "title\nHEADER 2\n");
                File.WriteAllText(body + ".zqsdf", "0\n");
                Assert.Throws<Exception>(() => slv.RunFatigueAnalysis(body));
                Assert.IsFalse(File.Exists(body + ".zqfrf"));
            }
        }

        [Test]
        public void HpcMergeRunsOnThePathWithoutItsExtension()
        {
            // Status -1, one process, no stress files: only the 100-space headers.
            string job = Path.Combine(dir, "job.rev");
            using (var w = new BinaryWriter(File.Create(job + ".zqhpc")))
            {
                w.Write(-1);
                w.Write(1);
                w.Write(0);
            }
            Assert.AreEqual(1, PostSlv.ConvertResultFromHPCToPost(job + ".zqhpc"));
            Assert.AreEqual(new string(' ', 100), File.ReadAllText(job + ".res"));
            // Status 1 writes nothing.
            using (var w = new BinaryWriter(File.Create(job + ".zqhpc")))
            {
                w.Write(1);
                w.Write(1);
                w.Write(0);
            }
            File.Delete(job + ".res");
            Assert.AreEqual(-1, PostSlv.ConvertResultFromHPCToPost(job + ".zqhpc"));
            Assert.IsFalse(File.Exists(job + ".res"));
        }

        // Body frame: origin (1, 2, 3), axes rotated 90 degrees about z (column-major).
        static readonly double[] Reference = { 1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1 };

        static void ExpectPoint(double[] expected, double[] actual, int from = 0)
        {
            for (int c = 0; c < expected.Length; ++c)
                Assert.IsTrue(Math.Abs(expected[c] - actual[from + c]) <= 1e-15, "component " + c + ": " + actual[from + c]);
        }

        [Test]
        public void KinematicsAgainstHandValues()
        {
            // (1, 5, 3): R^T (x - p0) - si0 = (3, 0, 0) - (1, 0, 0) = (2, 0, 0); scaled by
            // (0.5, 1, 1): p0 + R (si0 + d sf) = (1, 2, 3) + R (2, 0, 0) = (1, 4, 3).
            double[] si0 = { 1, 0, 0 }, original = { 1, 5, 3 }, dirty = new double[3], back = new double[3];
            PostSlv.UpdateDeformationScale(Reference, si0, original, new[] { 0.5, 1, 1 }, dirty);
            ExpectPoint(new double[] { 1, 4, 3 }, dirty);
            PostSlv.RecoverOriginalPosition(dirty, Reference, si0, new[] { 0.5, 1, 1 }, back);
            ExpectPoint(original, back);
            // sf = (1, 1, 1) leaves the point where it is.
            PostSlv.UpdateDeformationScale(Reference, si0, original, new double[] { 1, 1, 1 }, dirty);
            ExpectPoint(original, dirty);

            using (PostSlv slv = Model.NewPostSlv())
            {
                var d = new double[3];
                slv.Deformation_vector(original, new double[] { 1, 2, 3 }, new double[] { 0, 1, 0, -1, 0, 0, 0, 0, 1 }, si0, d);
                ExpectPoint(new double[] { 2, 0, 0 }, d);
                // The second point of arrays of points, one shared orientation at entry 0.
                var many = new double[6];
                slv.Deformation_vector(new double[] { 9, 9, 9, 1, 5, 3 }, 3, new double[] { 9, 9, 9, 1, 2, 3 }, 3,
                                       new double[] { 0, 1, 0, -1, 0, 0, 0, 0, 1 }, 0, new double[] { 9, 9, 9, 1, 0, 0 }, 3,
                                       many, 3);
                ExpectPoint(new double[] { 0, 0, 0, 2, 0, 0 }, many);
                Assert.Throws<ArgumentException>(() => slv.Deformation_vector(new double[5], 3, new double[3], 0,
                                                                              new double[9], 0, si0, 0, d, 0));
                Assert.Throws<ArgumentOutOfRangeException>(() => slv.Deformation_vector(original, -1, new double[3], 0,
                                                                                        new double[9], 0, si0, 0, d, 0));
            }
            Assert.Throws<ArgumentException>(() => PostSlv.RecoverOriginalPosition(dirty, new double[11], si0, si0, back));
            Assert.Throws<ArgumentNullException>(() => PostSlv.UpdateDeformationScale(Reference, si0, null, si0, dirty));
        }
    }
}
