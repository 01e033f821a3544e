// node duckdb-filter.mjs FILE default|stateless|plain|narrow: the search's
// filter written for DuckDB over the UTF-8 copy of the data file, rows out as
// TSV on all cores.
//   default    the rows the search lists with its start values: every rule
//              that drops a record at those values (header, access point,
//              speed, fixed-rate option) and the repeated-provider rule
//   stateless  default without the repeated-provider rule, which needs the
//              rows in file order (it drops nothing in the generated data)
//   plain      the header and access-point rules only, as this bench
//              measured the peers before
//   narrow     area code 03, fixed-rate plans only, at most 2000 yen a month
import { DuckDBInstance } from "@duckdb/node-api";

const [file, which = "default"] = process.argv.slice(2);
const names = Array.from({ length: 20 }, (_, i) => `'c${i + 1}'`).join(", ");
const int = (n) => `COALESCE(TRY_CAST(c${n} AS BIGINT), 0)`;
// The modem speed exactly, or one of the ISDN speeds anywhere in its text,
// a full-width digit or point matching its ASCII form.
const speed = "(c10 IN ('28800', '33600', '56000')"
    + " OR regexp_matches(COALESCE(c11, ''), '38[.．]4|57[.．]6|[6６][4４]|[1１][2２][8８]'))";
const withMax = (max) => `${int(19)} <= ${max}`;
const base = "c1 <> '名前' AND contains(c18, '_')";
const filters = {
    default: `${base} AND ${speed} AND ${withMax(9999999)}`,
    plain: base,
    // Plan types 2 and 3 only with a fixed-rate option; no monthly limit on
    // metered plans, and a plan without fee or period compares the access
    // point's position instead of an amount.
    narrow: `c1 <> '名前' AND contains(c18, '03_')`
        + ` AND (${int(4)} NOT IN (2, 3) OR ${int(19)} <> 0)`
        + ` AND (${int(4)} = 3 OR (CASE WHEN ${int(5)} <> 0 AND ${int(6)} <> 0`
        + ` THEN round_even(${int(5)} / ${int(6)}, 0) ELSE strpos(c18, '03_') END) BETWEEN 0 AND 2000)`
        + ` AND ${speed} AND ${withMax(2000)}`,
};
filters.stateless = filters.default;
const source = `read_csv('${file.replaceAll("'", "''")}', header = false, all_varchar = true,`
    + ` quote = '"', names = [${names}])`;
const columns = Array.from({ length: 20 }, (_, i) => `c${i + 1}`).join(", ");
// A plan of the provider listed last is dropped when its access points
// differ from those of that provider's first listed plan: among the rows
// kept so far, in file order, a run of one name keeps the rows with the
// run's first access points.
const query = which === "stateless" || which === "plain"
    ? `SELECT * FROM ${source} WHERE ${filters[which]}`
    : `WITH numbered AS (SELECT row_number() OVER () AS rn, * FROM ${source}),`
        + ` kept AS (SELECT *, lag(c1, 1, 'temp') OVER (ORDER BY rn) AS prev`
        + ` FROM numbered WHERE ${filters[which]})`
        + ` SELECT ${columns} FROM kept QUALIFY c18 = last_value(CASE WHEN c1 = prev THEN NULL ELSE c18 END`
        + ` IGNORE NULLS) OVER (ORDER BY rn ROWS UNBOUNDED PRECEDING) ORDER BY rn`;
const instance = await DuckDBInstance.create(":memory:");
const connection = await instance.connect();
await connection.run(`COPY (${query}) TO '/dev/stdout' (FORMAT csv, DELIMITER '\t', HEADER false)`);
