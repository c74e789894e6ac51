// Console runner of the bridges' managed tests: ZqTestRunner.exe TESTS.dll
// runs every [Test] method of every [TestFixture] class of the assembly
// (classes in name order, methods in declaration order), each on a fresh
// instance between its fixture's [SetUp] and [TearDown], and prints
// "PASS name" or "FAIL name" with the reason, then "N passed, N failed".
// Exit code 0 only when at least one test ran and none failed.
using System;
using System.Linq;
using System.Reflection;
using Zq.Testing;

namespace Zq.Testing.Runner
{
    static class Program
    {
        static int Main(string[] args)
        {
            if (args.Length != 1)
            {
                Console.Error.WriteLine("usage: ZqTestRunner.exe TESTS.dll");
                return 2;
            }
            Assembly tests = Assembly.LoadFrom(args[0]);
            int passed = 0, failed = 0;
            var fixtures = tests.GetTypes()
                .Where(t => t.IsClass && t.IsDefined(typeof(TestFixtureAttribute), false))
                .OrderBy(t => t.FullName, StringComparer.Ordinal);
            foreach (Type fixture in fixtures)
            {
                MethodInfo[] methods = fixture.GetMethods(BindingFlags.Public | BindingFlags.Instance);
                MethodInfo setUp = methods.FirstOrDefault(m => m.IsDefined(typeof(SetUpAttribute), false));
                MethodInfo tearDown = methods.FirstOrDefault(m => m.IsDefined(typeof(TearDownAttribute), false));
                foreach (MethodInfo test in methods.Where(m => m.IsDefined(typeof(TestAttribute), false))
                                                   .OrderBy(m => m.MetadataToken))
                {
                    string name = fixture.Name + "." + test.Name;
                    Exception failure = Run(fixture, setUp, test, tearDown);
                    if (failure == null)
                    {
                        ++passed;
                        Console.WriteLine("PASS " + name);
                    }
                    else
                    {
                        ++failed;
                        Console.WriteLine("FAIL " + name);
                        Console.WriteLine("    " + (failure is AssertionException
                                                        ? failure.Message
                                                        : failure.ToString()).Replace("\n", "\n    "));
                    }
                }
            }
            // Finalizers of what the tests left undisposed run while the shims are still loaded.
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Console.WriteLine(passed + " passed, " + failed + " failed");
            return failed == 0 && passed > 0 ? 0 : 1;
        }

        // The first exception of set-up, test or tear-down, or null.
        static Exception Run(Type fixture, MethodInfo setUp, MethodInfo test, MethodInfo tearDown)
        {
            Exception failure = null;
            try
            {
                object instance = Activator.CreateInstance(fixture);
                try
                {
                    if (setUp != null)
                        setUp.Invoke(instance, null);
                    test.Invoke(instance, null);
                }
                catch (TargetInvocationException ex)
                {
                    failure = ex.InnerException;
                }
                finally
                {
                    if (tearDown != null)
                    {
                        try
                        {
                            tearDown.Invoke(instance, null);
                        }
                        catch (TargetInvocationException ex)
                        {
                            if (failure == null)
                                failure = ex.InnerException;
                        }
                    }
                }
            }
            catch (Exception ex)
            {
                failure = ex is TargetInvocationException ? ex.InnerException : ex;
            }
            return failure;
        }
    }
}
