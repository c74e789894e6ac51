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
                var st = new ZqbStatus();
                IntPtr factor, from, to;
                Shim.Check(NativeMethods.zqb_unit_cf_create(ref st, unitFrom.Native, unitTo.Native,
                                                            out factor, out from, out to), ref st);
                Keep(factor, from, to);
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
                var st = new ZqbStatus();
                IntPtr made, from, to;
                Shim.Check(NativeMethods.zqb_unit_cf_create_from(ref st, unitFrom.Native, factor.Native,
                                                                 out made, out from, out to), ref st);
                Keep(made, from, to);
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
                get
                {
                    var st = new ZqbStatus();
                    double value;
                    Shim.Check(NativeMethods.zqb_unit_cf_get(ref st, Native, strDim, out value), ref st);
                    GC.KeepAlive(this);
                    return value;
                }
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

            void Keep(IntPtr factor, IntPtr from, IntPtr to)
            {
                m_pFactor = factor;
                m_pFromUnit = from;
                m_pToUnit = to;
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
