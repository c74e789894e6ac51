// Conversion between two unit systems (KX::Unit::ConvertFactor). The native
// conversion object works on two private copies of the unit systems, made
// when it is built, so later changes to the host's Unit objects do not reach
// it. Values in the source units times a factor give values in the target
// units.
using System;
using Zq.Bridges.Interop;

namespace KX.Models.Post.Unit
{
    public sealed partial class Unit
    {
        public sealed class ConvertFactor : IDisposable
        {
            IntPtr m_pFactor;
            IntPtr m_pFromUnit;
            IntPtr m_pToUnit;

            public ConvertFactor(Unit unitFrom, Unit unitTo)
            {
                if (ReferenceEquals(unitFrom, null))
                    throw new ArgumentNullException("unitFrom");
                if (ReferenceEquals(unitTo, null))
                    throw new ArgumentNullException("unitTo");
                Create(NativeMethods.zqb_unit_cf_create, unitFrom.Native, unitTo.Native);
                GC.KeepAlive(unitFrom);
                GC.KeepAlive(unitTo);
            }

            // The target is a copy of the unit system that factor converts to.
            public ConvertFactor(Unit unitFrom, ConvertFactor factor)
            {
                if (ReferenceEquals(unitFrom, null))
                    throw new ArgumentNullException("unitFrom");
                if (factor == null)
                    throw new ArgumentNullException("factor");
                Create(NativeMethods.zqb_unit_cf_create_from, unitFrom.Native, factor.Native);
                GC.KeepAlive(unitFrom);
                GC.KeepAlive(factor);
            }

            ~ConvertFactor()
            {
                Release();
            }

            // Factor of a quantity written as a unit expression such as "F/L^2".
            public double this[string strDim]
            {
                get { return Shim.Query<double>(this, Native, NativeMethods.zqb_unit_cf_get, strDim); }
            }

            // dValue in the source unit of strType converted, offsets included, to the target unit.
            public double CalculateShiftingUnit(string strType, double dValue)
            {
                var st = new ZqbStatus();
                double result;
                Shim.Check(NativeMethods.zqb_unit_cf_shifting(ref st, Native, strType, dValue, out result), ref st);
                GC.KeepAlive(this);
                return result;
            }

            // Unit consistency factors of the source and target systems; any
            // failure becomes a plain Exception without a message.
            public double FromUCF
            {
                get { return Ucf(NativeMethods.zqb_unit_cf_from_ucf); }
            }

            public double ToUCF
            {
                get { return Ucf(NativeMethods.zqb_unit_cf_to_ucf); }
            }

            public void Dispose()
            {
                Release();
                GC.SuppressFinalize(this);
            }

            IntPtr Native
            {
                get { return Shim.Live(m_pFactor, "Unit.ConvertFactor"); }
            }

            delegate int UcfCall(ref ZqbStatus status, IntPtr factor, out double ucf);

            double Ucf(UcfCall call)
            {
                try
                {
                    var st = new ZqbStatus();
                    double ucf;
                    Shim.Check(call(ref st, Native, out ucf), ref st);
                    GC.KeepAlive(this);
                    return ucf;
                }
                catch (Exception)
                {
                    throw new Exception();
                }
            }

            delegate int CreateCall(ref ZqbStatus status, IntPtr from, IntPtr target, out IntPtr factor,
                                    out IntPtr fromCopy, out IntPtr toCopy);

            // Builds the native conversion object and the two copies it works on.
            void Create(CreateCall call, IntPtr from, IntPtr target)
            {
                var st = new ZqbStatus();
                IntPtr factor, fromCopy, toCopy;
                Shim.Check(call(ref st, from, target, out factor, out fromCopy, out toCopy), ref st);
                m_pFactor = factor;
                m_pFromUnit = fromCopy;
                m_pToUnit = toCopy;
            }

            // The conversion object goes first: it points at the two copies.
            void Release()
            {
                Shim.Release(ref m_pFactor, NativeMethods.zqb_unit_cf_destroy);
                Shim.Release(ref m_pFromUnit, NativeMethods.zqb_unit_destroy);
                Shim.Release(ref m_pToUnit, NativeMethods.zqb_unit_destroy);
            }
        }
    }
}
