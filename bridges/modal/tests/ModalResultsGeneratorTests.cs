// The modal-results placeholder answers true to every call and holds nothing.
using System.Reflection;
using KX.Models.Post.NativeMathLib;
using Zq.Testing;

namespace Zq.Bridges.Tests
{
    [TestFixture]
    public class ModalResultsGeneratorTests
    {
        const BindingFlags Members = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic |
                                     BindingFlags.DeclaredOnly;

        [Test]
        public void EveryCallAnswersTrueAgainAndAgain()
        {
            var generator = new ModalResultsGenerator();
            string[] privateCalls = { "ReadTranslationalModeShape", "ReadRotationalModeShape" };
            for (int round = 0; round < 3; ++round)
            {
                Assert.IsTrue(generator.WriteZQSSFile(), "WriteZQSSFile, round " + round);
                Assert.IsTrue(generator.GetModalPlotResults(), "GetModalPlotResults, round " + round);
                foreach (string name in privateCalls)
                {
                    MethodInfo m = typeof(ModalResultsGenerator).GetMethod(name, Members);
                    Assert.IsTrue(m != null && m.IsPrivate, name + " is private");
                    Assert.AreEqual(true, m.Invoke(generator, null), name + ", round " + round);
                }
            }
        }

        [Test]
        public void HoldsNoState()
        {
            Assert.AreEqual(0, typeof(ModalResultsGenerator).GetFields(Members | BindingFlags.Static).Length);
            Assert.IsTrue(typeof(ModalResultsGenerator).IsPublic);
        }
    }
}
