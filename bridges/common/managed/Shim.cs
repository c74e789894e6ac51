// Managed half of the shim conventions (native half: common/native/zqb_shim.h),
// compiled into every bridge assembly that has a native shim. The assembly's
// own part of Shim names its library:
//
//   internal static partial class Shim { internal const string Library = "zqb_unit"; }
//
// A call passes a fresh ZqbStatus and hands the returned code to Check:
//
//   var st = new ZqbStatus();
//   Shim.Check(NativeMethods.zqb_unit_set_unit(ref st, handle, type, name), ref st);
//   GC.KeepAlive(this);   // the finalizer must not free handle during the call
//
// (Shim.Query does the same for a call that reads one value for a text.)
//
// Strings go to the shim as [MarshalAs(UnmanagedType.LPWStr)] (a temporary
// zero-terminated UTF-16 copy, freed after the call; null stays null), native
// booleans as byte, strings from the shim as ZqbText (Shim.TakeText). Host
// arrays are checked with Shim.RequireLength before the call that uses them.
using System;
using System.Runtime.InteropServices;
using System.Threading;

namespace Zq.Bridges.Interop
{
    [StructLayout(LayoutKind.Sequential)]
    internal struct ZqbStatus
    {
        public int Code;
        public int Value;
        public IntPtr Text;
        public int Length;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct ZqbText
    {
        public IntPtr Data;
        public int Length;
    }

    internal static partial class Shim
    {
        // Codes of ZqbStatus (zqb_shim.h).
        internal const int Ok = 0;
        internal const int NullArgument = 1;
        internal const int BadArgument = 2;
        internal const int OutOfMemory = 3;
        internal const int NativeException = 4;
        internal const int ThrownInteger = 5;
        internal const int UnknownException = 6;

        [DllImport(Library, EntryPoint = Library + "_status_free")]
        static extern void StatusFree(ref ZqbStatus status);

        [DllImport(Library, EntryPoint = Library + "_text_free")]
        static extern void TextFree(IntPtr text);

        // Throws the exception that a failed call's code stands for, with the
        // native text; releases the status's text.
        internal static void Check(int code, ref ZqbStatus status)
        {
            if (code == Ok)
                return;
            int value = status.Value;
            string text;
            try
            {
                text = status.Text == IntPtr.Zero ? "" : Marshal.PtrToStringUni(status.Text, status.Length);
            }
            finally
            {
                StatusFree(ref status);
            }
            throw ToException(code, value, text);
        }

        static Exception ToException(int code, int value, string text)
        {
            switch (code)
            {
                case NullArgument: return new ArgumentNullException(text);
                case BadArgument: return new ArgumentOutOfRangeException(text);
                case OutOfMemory: return new OutOfMemoryException();
                case NativeException: return new SEHException(text);
                case ThrownInteger: return new ExternalException(text, value);
                default: return new SEHException(text);
            }
        }

        internal delegate int TextQuery<T>(ref ZqbStatus status, IntPtr handle, string text, out T result);

        // The result of a shim call that reads one value of the native object
        // handle (owned by owner, kept reachable until the call returned) for a text.
        internal static T Query<T>(object owner, IntPtr handle, TextQuery<T> call, string text)
        {
            var st = new ZqbStatus();
            T result;
            Check(call(ref st, handle, text, out result), ref st);
            GC.KeepAlive(owner);
            return result;
        }

        // The handle of a live native object; ObjectDisposedException once its owner released it.
        internal static IntPtr Live(IntPtr handle, string owner)
        {
            if (handle == IntPtr.Zero)
                throw new ObjectDisposedException(owner);
            return handle;
        }

        // Releases the native object held in field once, whether Dispose or the finalizer comes first.
        internal static void Release(ref IntPtr field, Action<IntPtr> destroy)
        {
            IntPtr handle = Interlocked.Exchange(ref field, IntPtr.Zero);
            if (handle != IntPtr.Zero)
                destroy(handle);
        }

        // Refuses a host array that is null or shorter than the needed number
        // of elements, before any native call reads or writes it.
        internal static void RequireLength(Array array, long needed, string name)
        {
            if (array == null)
                throw new ArgumentNullException(name);
            if (needed < 0 || array.LongLength < needed)
                throw new ArgumentException(name + " holds " + array.LongLength + " values; the call needs " + needed,
                                            name);
        }

        // The managed copy of a string the shim handed over; frees the native one.
        internal static string TakeText(ref ZqbText text)
        {
            if (text.Data == IntPtr.Zero)
                return "";
            try
            {
                return Marshal.PtrToStringUni(text.Data, text.Length);
            }
            finally
            {
                TextFree(text.Data);
                text.Data = IntPtr.Zero;
                text.Length = 0;
            }
        }
    }
}
