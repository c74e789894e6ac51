// Unit systems of the utility library as managed objects. A Unit wraps one
// native KX::Unit: a map from quantity-type code (L length, M mass, T time,
// F force, A angle, K temperature, P power, W work) to unit name, whose
// factors come from the process-wide unit table that Unit.Initialize loads.
//
// Serialized form (ISerializable): eight string values named L, M, T, F, A,
// K, P, W. An archive that holds other than eight values is read for L to A
// only, and K, P, W get the defaults C, W, J. XML serialization writes the
// eight units as the attributes length, mass, time, force, angle,
// temperature, power and work.
//
// A Unit owns its native object until Dispose or finalization. Members
// called after Dispose throw ObjectDisposedException; Handle then gives zero.
using System;
using System.Collections.Generic;
using System.Runtime.Serialization;
using System.Xml.Serialization;
using Zq.Bridges.Interop;

namespace KX.Models.Post.Unit
{
    // operator== compares unit systems, while Equals and GetHashCode stay
    // those of the object: a Unit is mutable, so its hash must not follow its units.
#pragma warning disable 660, 661
    [Serializable]
    public sealed partial class Unit : ISerializable, IDisposable
#pragma warning restore 660, 661
    {
        // Quantity-type codes in the order of the presets and of the archive.
        internal static readonly string[] Codes = { "L", "M", "T", "F", "A", "K", "P", "W" };

        // Values that every archive holds (L to A); the others only an archive of all eight.
        const int ArchiveBaseCount = 5;

        // Preset unit systems, one row per UnitType value, units in the order of Codes.
        static readonly string[][] Presets =
        {
            new[] { "m",  "kg", "sec", "N",    "rad", "C", "W",     "J" },    // mks
            new[] { "mm", "kg", "sec", "N",    "rad", "C", "W",     "J" },    // mmks
            new[] { "cm", "g",  "sec", "dyne", "rad", "C", "W",     "J" },    // cgs
            new[] { "in", "lb", "sec", "lbf",  "rad", "C", "Btu/s", "Btu" },  // ips
            new[] { "in", "lb", "sec", "lbf",  "rad", "C", "Btu/s", "Btu" },  // customize
        };

        IntPtr m_pUnit;

        // An empty unit system.
        public Unit()
        {
            m_pUnit = NewUnit();
        }

        // The preset of type; a value outside UnitType throws NotImplementedException.
        public Unit(UnitType type)
        {
            int row = (int)type;
            if (row < 0 || row >= Presets.Length)
                throw new NotImplementedException();
            m_pUnit = NewUnit();
            for (int i = 0; i < Codes.Length; ++i)
                this[Codes[i]] = Presets[row][i];
        }

        // A copy of unit's unit system. Any failure on the way (a null or
        // disposed unit included) becomes a plain Exception without a message.
        public Unit(Unit unit)
        {
            try
            {
                var st = new ZqbStatus();
                IntPtr copy;
                Shim.Check(NativeMethods.zqb_unit_copy(ref st, unit.Native, out copy), ref st);
                m_pUnit = copy;
                GC.KeepAlive(unit);
            }
            catch (Exception)
            {
                throw new Exception();
            }
        }

        Unit(SerializationInfo info, StreamingContext context)
        {
            if (info == null)
                throw new ArgumentNullException("info");
            m_pUnit = NewUnit();
            int count = info.MemberCount == Codes.Length ? Codes.Length : ArchiveBaseCount;
            for (int i = 0; i < count; ++i)
                this[Codes[i]] = info.GetString(Codes[i]);
            // K, P and W are missing here, so the native defaults give exactly C, W and J.
            if (count < Codes.Length)
                OnDeserialization();
        }

        ~Unit()
        {
            Release();
        }

        // The unit name of a quantity type (empty for a type the system lacks).
        public string this[string strType]
        {
            get
            {
                ZqbText name = Shim.Query<ZqbText>(this, Native, NativeMethods.zqb_unit_get_unit, strType);
                return Shim.TakeText(ref name);
            }
            set
            {
                var st = new ZqbStatus();
                Shim.Check(NativeMethods.zqb_unit_set_unit(ref st, Native, strType, value), ref st);
                GC.KeepAlive(this);
            }
        }

        [XmlAttribute("length")]
        public string Length { get { return this["L"]; } set { this["L"] = value; } }

        [XmlAttribute("mass")]
        public string Mass { get { return this["M"]; } set { this["M"] = value; } }

        [XmlAttribute("time")]
        public string Time { get { return this["T"]; } set { this["T"] = value; } }

        [XmlAttribute("force")]
        public string Force { get { return this["F"]; } set { this["F"] = value; } }

        [XmlAttribute("angle")]
        public string Angle { get { return this["A"]; } set { this["A"] = value; } }

        [XmlAttribute("temperature")]
        public string Temperature { get { return this["K"]; } set { this["K"] = value; } }

        [XmlAttribute("power")]
        public string Power { get { return this["P"]; } set { this["P"] = value; } }

        [XmlAttribute("work")]
        public string Work { get { return this["W"]; } set { this["W"] = value; } }

        // The indexed property Factor[strType]: the table factor of this
        // system's unit of the type. C# declares no named indexed property, so
        // its accessor is declared as such; callers use get_Factor("L") as
        // they would on any indexed property from C#.
        public double get_Factor(string strType)
        {
            return Shim.Query<double>(this, Native, NativeMethods.zqb_unit_get_factor, strType);
        }

        // Address of the native unit system; zero after Dispose.
        [XmlIgnore]
        public UIntPtr Handle
        {
            get { return new UIntPtr(unchecked((ulong)m_pUnit.ToInt64())); }
        }

        // Factor of every type of this system towards refUnit (value in this
        // system = factor * value in refUnit), in ascending type code; empty
        // when the two systems do not hold the same types.
        public Dictionary<string, double> ConvertTo(Unit refUnit)
        {
            if (ReferenceEquals(refUnit, null))
                throw new ArgumentNullException("refUnit");
            var st = new ZqbStatus();
            byte converted;
            IntPtr list;
            int count;
            Shim.Check(NativeMethods.zqb_unit_convert_to_all(ref st, Native, refUnit.Native, out converted,
                                                             out list, out count), ref st);
            GC.KeepAlive(this);
            GC.KeepAlive(refUnit);
            try
            {
                var factors = new Dictionary<string, double>(count);
                for (int i = 0; i < count; ++i)
                {
                    ZqbText code;
                    double factor;
                    Shim.Check(NativeMethods.zqb_unit_factor_list_item(ref st, list, i, out code, out factor), ref st);
                    factors.Add(Shim.TakeText(ref code), factor);
                }
                return factors;
            }
            finally
            {
                NativeMethods.zqb_unit_factor_list_free(list);
            }
        }

        // Factor of one type towards refUnit (value in this system = factor * value in refUnit).
        public double ConvertTo(Unit refUnit, string strType)
        {
            if (ReferenceEquals(refUnit, null))
                throw new ArgumentNullException("refUnit");
            var st = new ZqbStatus();
            double factor;
            Shim.Check(NativeMethods.zqb_unit_convert_to(ref st, Native, refUnit.Native, strType, out factor), ref st);
            GC.KeepAlive(this);
            GC.KeepAlive(refUnit);
            return factor;
        }

        public void GetObjectData(SerializationInfo info, StreamingContext context)
        {
            if (info == null)
                throw new ArgumentNullException("info");
            foreach (string code in Codes)
                info.AddValue(code, this[code]);
        }

        // True for the same object (two nulls included), false when exactly
        // one is null, else whether both systems hold the same units.
        public static bool operator ==(Unit left, Unit right)
        {
            if (ReferenceEquals(left, right))
                return true;
            if (ReferenceEquals(left, null) || ReferenceEquals(right, null))
                return false;
            var st = new ZqbStatus();
            byte equal;
            Shim.Check(NativeMethods.zqb_unit_equals(ref st, left.Native, right.Native, out equal), ref st);
            GC.KeepAlive(left);
            GC.KeepAlive(right);
            return equal != 0;
        }

        public static bool operator !=(Unit left, Unit right)
        {
            return !(left == right);
        }

        // Loads the process-wide unit table (KX::Unit::Initialize): every
        // call adds to it. A file that cannot be read loads nothing.
        public static void Initialize(string strUnitPath)
        {
            var st = new ZqbStatus();
            byte loaded;
            Shim.Check(NativeMethods.zqb_unit_initialize(ref st, strUnitPath, out loaded), ref st);
        }

        public bool IsContain(string strType)
        {
            return Shim.Query<byte>(this, Native, NativeMethods.zqb_unit_is_contain, strType) != 0;
        }

        // Adds the defaults of missing types: K "C", P "W", W "J".
        public void OnDeserialization()
        {
            var st = new ZqbStatus();
            Shim.Check(NativeMethods.zqb_unit_on_deserialization(ref st, Native), ref st);
            GC.KeepAlive(this);
        }

        public void Dispose()
        {
            Release();
            GC.SuppressFinalize(this);
        }

        // The native unit system; ObjectDisposedException after Dispose.
        IntPtr Native
        {
            get { return Shim.Live(m_pUnit, "Unit"); }
        }

        static IntPtr NewUnit()
        {
            var st = new ZqbStatus();
            IntPtr unit;
            Shim.Check(NativeMethods.zqb_unit_create(ref st, out unit), ref st);
            return unit;
        }

        void Release()
        {
            Shim.Release(ref m_pUnit, NativeMethods.zqb_unit_destroy);
        }
    }
}
