// A small test framework for the bridges' managed tests, run by
// ZqTestRunner.exe: [TestFixture] classes with [Test] methods (a fresh
// instance per test; optional [SetUp] and [TearDown] methods) and Assert.
using System;
using System.Collections.Generic;
using System.Linq;

namespace Zq.Testing
{
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class TestFixtureAttribute : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Method)]
    public sealed class TestAttribute : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Method)]
    public sealed class SetUpAttribute : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Method)]
    public sealed class TearDownAttribute : Attribute
    {
    }

    public sealed class AssertionException : Exception
    {
        public AssertionException(string message) : base(message)
        {
        }
    }

    public static class Assert
    {
        public static void Fail(string message)
        {
            throw new AssertionException(message);
        }

        public static void IsTrue(bool condition, string message = null)
        {
            if (!condition)
                Fail(Join("expected true", message));
        }

        public static void IsFalse(bool condition, string message = null)
        {
            if (condition)
                Fail(Join("expected false", message));
        }

        public static void IsNull(object value, string message = null)
        {
            if (value != null)
                Fail(Join("expected null, got " + Show(value), message));
        }

        public static void AreEqual<T>(T expected, T actual, string message = null)
        {
            if (!EqualityComparer<T>.Default.Equals(expected, actual))
                Fail(Join("expected " + Show(expected) + ", got " + Show(actual), message));
        }

        public static void AreNotEqual<T>(T notExpected, T actual, string message = null)
        {
            if (EqualityComparer<T>.Default.Equals(notExpected, actual))
                Fail(Join("expected anything but " + Show(notExpected), message));
        }

        // |actual - expected| <= relative * |expected| (exact equality for relative 0).
        public static void AreClose(double expected, double actual, double relative, string message = null)
        {
            if (!(Math.Abs(actual - expected) <= relative * Math.Abs(expected)))
                Fail(Join("expected " + expected.ToString("R") + " within " + relative.ToString("R") +
                          " (relative), got " + actual.ToString("R"), message));
        }

        public static void AreSequenceEqual<T>(IEnumerable<T> expected, IEnumerable<T> actual, string message = null)
        {
            var e = expected.ToList();
            var a = actual.ToList();
            if (!e.SequenceEqual(a))
                Fail(Join("expected [" + string.Join(", ", e.Select(x => Show(x))) + "], got [" +
                          string.Join(", ", a.Select(x => Show(x))) + "]", message));
        }

        // Runs action and returns the exception it throws, which must be of type T exactly.
        public static T Throws<T>(Action action, string message = null) where T : Exception
        {
            try
            {
                action();
            }
            catch (Exception ex)
            {
                if (ex.GetType() == typeof(T))
                    return (T)ex;
                Fail(Join("expected " + typeof(T).FullName + ", got " + ex.GetType().FullName + ": " + ex.Message,
                          message));
            }
            Fail(Join("expected " + typeof(T).FullName + ", nothing was thrown", message));
            return null;
        }

        static string Show(object value)
        {
            if (value == null)
                return "null";
            var s = value as string;
            if (s != null)
                return "\"" + Escape(s) + "\"";
            if (value is double)
                return ((double)value).ToString("R");
            return value.ToString();
        }

        // Control characters and surrogates as \uXXXX, so that a failure shows what differs.
        static string Escape(string s)
        {
            var chars = s.Select(c => c < ' ' || char.IsSurrogate(c) ? "\\u" + ((int)c).ToString("X4") : c.ToString());
            return string.Concat(chars);
        }

        static string Join(string what, string message)
        {
            return message == null ? what : message + ": " + what;
        }
    }
}
