// The page's declarations of the core's records (types.ts) and of its commands (commands.ts)
// against what the core itself says it has: korvanqx-contract prints the core's record tables
// and its command table, and a key, a type or a command that one side adds, renames or drops
// fails here.
//
// The test command builds the program, writes its output to a file and names it in
// KQX_CONTRACT; a file missing then is a failure. A plain `npx vitest run` without the
// variable skips these tests, since no core may have been built.
import ts from "typescript";
import { describe, expect, it } from "vitest";
import { readFileBytes } from "../testing/nodeFiles";
import commandsSource from "./commands.ts?raw";
import typesSource from "./types.ts?raw";

/** A type as the core describes it. */
type CoreType =
  | string
  | { record: string }
  | { enum: string[] }
  | { nullable: CoreType }
  | { list: CoreType }
  | { map: CoreType }
  | { tuple: CoreType[] };

interface CoreField {
  key: string;
  type: CoreType;
  /** optional: left out when absent; nullable: written as null when absent. */
  presence: "required" | "defaulted" | "optional" | "nullable";
  /** Read from old files, never written. */
  readOnly?: boolean;
}

type CoreRecord = { fields: CoreField[] } | { tag: string; variants: Record<string, string> };

interface Contract {
  records: Record<string, CoreRecord>;
  commands: { name: string; arguments: string[] }[];
}

const contractPath: string | undefined = import.meta.env.KQX_CONTRACT;

async function readContract(path: string): Promise<Contract> {
  const bytes = await readFileBytes(path);
  if (bytes === undefined) {
    throw new Error(`no core contract at ${path}: build build/release and run korvanqx-contract into that file`);
  }
  return JSON.parse(new TextDecoder().decode(bytes)) as Contract;
}

const typesFile = ts.createSourceFile("types.ts", typesSource, ts.ScriptTarget.Latest, true);
const commandsFile = ts.createSourceFile("commands.ts", commandsSource, ts.ScriptTarget.Latest, true);

/** The interfaces and type aliases of types.ts by name. */
const declarations = new Map<string, ts.InterfaceDeclaration | ts.TypeAliasDeclaration>();
typesFile.forEachChild((node) => {
  if (ts.isInterfaceDeclaration(node) || ts.isTypeAliasDeclaration(node)) declarations.set(node.name.text, node);
});

interface PageProperty {
  optional: boolean;
  type: ts.TypeNode;
}

/** The properties of an object type; `open` when it also takes any other key. */
interface PageObject {
  properties: Map<string, PageProperty>;
  open: boolean;
}

/** The node as written, or printed when the test made it (a base of an interface). */
const text = (node: ts.Node) =>
  node.pos >= 0 ? node.getText(typesFile) : ts.createPrinter().printNode(ts.EmitHint.Unspecified, node, typesFile);

function unwrap(node: ts.TypeNode): ts.TypeNode {
  return ts.isParenthesizedTypeNode(node) ? unwrap(node.type) : node;
}

/** A reference to one of types.ts' own aliases, followed. */
function resolved(node: ts.TypeNode): ts.TypeNode {
  node = unwrap(node);
  if (ts.isTypeReferenceNode(node) && ts.isIdentifier(node.typeName)) {
    const declaration = declarations.get(node.typeName.text);
    if (declaration && ts.isTypeAliasDeclaration(declaration)) return resolved(declaration.type);
  }
  return node;
}

const isNull = (node: ts.TypeNode) => ts.isLiteralTypeNode(node) && node.literal.kind === ts.SyntaxKind.NullKeyword;

function unionParts(node: ts.TypeNode): ts.TypeNode[] {
  node = resolved(node);
  return ts.isUnionTypeNode(node) ? node.types.flatMap(unionParts) : [node];
}

function membersOf(members: ts.NodeArray<ts.TypeElement>, into: PageObject) {
  for (const member of members) {
    if (ts.isPropertySignature(member) && member.type) {
      into.properties.set(member.name.getText(typesFile), {
        optional: member.questionToken !== undefined,
        type: member.type,
      });
    } else if (ts.isIndexSignatureDeclaration(member)) {
      into.open = true;
    }
  }
}

/** The properties of an interface (its bases' included), a type literal or an intersection of them. */
function objectOf(
  node: ts.TypeNode | ts.InterfaceDeclaration,
  into: PageObject = { properties: new Map(), open: false },
): PageObject {
  if (ts.isInterfaceDeclaration(node)) {
    for (const base of node.heritageClauses?.flatMap((clause) => clause.types) ?? []) {
      objectOf(ts.factory.createTypeReferenceNode(base.expression.getText(typesFile)), into);
    }
    membersOf(node.members, into);
    return into;
  }
  node = resolved(node);
  if (ts.isTypeLiteralNode(node)) {
    membersOf(node.members, into);
  } else if (ts.isIntersectionTypeNode(node)) {
    for (const part of node.types) objectOf(part, into);
  } else if (ts.isTypeReferenceNode(node) && ts.isIdentifier(node.typeName)) {
    const name = node.typeName.text;
    const declaration = declarations.get(name);
    if (declaration && ts.isInterfaceDeclaration(declaration)) return objectOf(declaration, into);
    // Record<string, unknown>: any other key, of any type.
    if (name === "Record") into.open = true;
  }
  return into;
}

/** Compares the page's type with the core's; each difference is added to `problems`, named by its path. */
class Comparison {
  readonly problems: string[] = [];
  private readonly compared = new Set<string>();

  constructor(private readonly records: Record<string, CoreRecord>) {}

  private problem(path: string, what: string) {
    this.problems.push(`${path}: ${what}`);
  }

  type(core: CoreType, page: ts.TypeNode, path: string) {
    const parts = unionParts(page);
    const inner = typeof core === "object" && "nullable" in core ? core.nullable : undefined;
    const pageNull = parts.some(isNull);
    // A non-finite f64 travels as null, so the page may take null for any f64.
    if ((inner !== undefined) !== pageNull && !(core === "f64" && pageNull)) {
      this.problem(
        path,
        inner !== undefined
          ? `the core writes null, the page's ${text(page)} has none`
          : `the page's ${text(page)} takes null, the core never writes it`,
      );
    }
    this.nonNull(
      inner ?? core,
      parts.filter((part) => !isNull(part)),
      path,
    );
  }

  private nonNull(core: CoreType, parts: ts.TypeNode[], path: string) {
    if (typeof core === "object" && "enum" in core) return this.enumeration(core.enum, parts, path);
    if (parts.length !== 1)
      return this.problem(
        path,
        `the page has a union of ${parts.length} types where the core has ${JSON.stringify(core)}`,
      );
    const page = parts[0];
    if (typeof core === "string") return this.keyword(core, page, path);
    if ("list" in core) {
      if (ts.isArrayTypeNode(page)) return this.type(core.list, page.elementType, `${path}[]`);
    } else if ("map" in core) {
      const args = ts.isTypeReferenceNode(page) && text(page.typeName) === "Record" ? page.typeArguments : undefined;
      if (args?.length === 2 && args[0].kind === ts.SyntaxKind.StringKeyword)
        return this.type(core.map, args[1], `${path}{}`);
    } else if ("tuple" in core) {
      if (ts.isTupleTypeNode(page) && page.elements.length === core.tuple.length) {
        return core.tuple.forEach((element, i) => this.type(element, page.elements[i], `${path}[${i}]`));
      }
    } else if ("record" in core) {
      return this.record(core.record, page, path);
    }
    this.problem(path, `the page has ${text(page)} where the core has ${JSON.stringify(core)}`);
  }

  private keyword(core: string, page: ts.TypeNode, path: string) {
    const expected: Record<string, ts.SyntaxKind> = {
      string: ts.SyntaxKind.StringKeyword,
      uuid: ts.SyntaxKind.StringKeyword,
      bool: ts.SyntaxKind.BooleanKeyword,
      f64: ts.SyntaxKind.NumberKeyword,
      json: ts.SyntaxKind.UnknownKeyword,
    };
    const kind = expected[core] ?? (/^[iu](8|16|32|64)$/.test(core) ? ts.SyntaxKind.NumberKeyword : undefined);
    if (kind === undefined || page.kind !== kind)
      this.problem(path, `the page has ${text(page)} where the core has ${core}`);
  }

  private enumeration(names: string[], parts: ts.TypeNode[], path: string) {
    const literals = parts.map((part) =>
      ts.isLiteralTypeNode(part) && ts.isStringLiteral(part.literal) ? part.literal.text : `(${text(part)})`,
    );
    if (JSON.stringify([...literals].sort()) !== JSON.stringify([...names].sort())) {
      this.problem(
        path,
        `the page has ${literals.join(" | ")} where the core has ${names.map((name) => JSON.stringify(name)).join(" | ")}`,
      );
    }
  }

  record(name: string, page: ts.TypeNode | ts.InterfaceDeclaration, path: string) {
    const core = this.records[name];
    if (core === undefined) return this.problem(path, `the core has no record ${name}`);
    // A record met again through another path was compared with the same declaration.
    const key = `${name}@${ts.isInterfaceDeclaration(page) ? page.name.text : text(page)}`;
    if (this.compared.has(key)) return;
    this.compared.add(key);
    if ("fields" in core) return this.fields(core.fields, objectOf(page), new Set(), path);
    this.tagged(
      core,
      unionParts(ts.isInterfaceDeclaration(page) ? ts.factory.createTypeReferenceNode(page.name.text) : page),
      path,
    );
  }

  private fields(fields: CoreField[], page: PageObject, tagKeys: Set<string>, path: string) {
    const written = fields.filter((field) => !field.readOnly);
    for (const field of written) {
      const property = page.properties.get(field.key);
      const at = `${path}.${field.key}`;
      if (property === undefined) {
        if (!page.open) this.problem(at, "the core has this key, the page does not");
        continue;
      }
      const mayBeMissing = field.presence === "optional";
      if (property.optional !== mayBeMissing) {
        this.problem(
          at,
          mayBeMissing
            ? "the core leaves it out when absent, the page's key is not optional"
            : "the core always writes it, the page's key is optional",
        );
      }
      // A key left out when absent may still be sent as null: the core reads null as absent.
      const core =
        mayBeMissing && typeof field.type === "object" && "nullable" in field.type ? field.type.nullable : field.type;
      if (mayBeMissing && unionParts(property.type).some(isNull)) this.type(field.type, property.type, at);
      else this.type(core, property.type, at);
    }
    for (const key of page.properties.keys()) {
      if (!tagKeys.has(key) && !written.some((field) => field.key === key))
        this.problem(`${path}.${key}`, "the page has this key, the core does not");
    }
  }

  private tagged(core: { tag: string; variants: Record<string, string> }, members: ts.TypeNode[], path: string) {
    const seen: string[] = [];
    for (const member of members) {
      const object = objectOf(member);
      const tag = object.properties.get(core.tag);
      if (tag === undefined) {
        this.problem(path, `the page's ${text(member)} has no "${core.tag}"`);
        continue;
      }
      const tags = unionParts(tag.type).map((part) =>
        ts.isLiteralTypeNode(part) && ts.isStringLiteral(part.literal) ? part.literal.text : text(part),
      );
      seen.push(...tags);
      for (const name of tags) {
        const variant = core.variants[name];
        const record = variant === undefined ? undefined : this.records[variant];
        if (record === undefined || !("fields" in record)) continue;
        // Several kinds in one member: the page takes their other keys as they come.
        if (tags.length > 1 && object.open) continue;
        this.fields(record.fields, object, new Set([core.tag]), `${path}<${name}>`);
      }
    }
    const kinds = Object.keys(core.variants);
    if (JSON.stringify([...seen].sort()) !== JSON.stringify([...kinds].sort())) {
      this.problem(path, `the page's "${core.tag}" values are ${seen.join(", ")}, the core's ${kinds.join(", ")}`);
    }
  }
}

/** The name of every type that a declaration of types.ts mentions. */
function referencedNames(node: ts.Node, into = new Set<string>()): Set<string> {
  if (ts.isTypeReferenceNode(node) && ts.isIdentifier(node.typeName)) into.add(node.typeName.text);
  if (ts.isExpressionWithTypeArguments(node) && ts.isIdentifier(node.expression)) into.add(node.expression.text);
  node.forEachChild((child) => void referencedNames(child, into));
  return into;
}

/** Each command that commandApi calls, with the keys of the arguments it sends. */
function pageCommands(): Map<string, string[]> {
  const commands = new Map<string, string[]>();
  const visit = (node: ts.Node) => {
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === "call") {
      const [name, args] = node.arguments;
      if (name && ts.isStringLiteral(name)) {
        const keys =
          args && ts.isObjectLiteralExpression(args)
            ? args.properties.map((property) => property.name?.getText(commandsFile) ?? "")
            : [];
        commands.set(name.text, keys);
      }
    }
    node.forEachChild(visit);
  };
  commandsFile.forEachChild(visit);
  return commands;
}

describe.skipIf(contractPath === undefined)("the page's records and commands against the core's", () => {
  const loaded = contractPath === undefined ? undefined : readContract(contractPath);
  const contract = async () => (await loaded) as Contract;

  it("declares every record the core exchanges with the same keys, presence and types", async () => {
    const { records } = await contract();
    const comparison = new Comparison(records);
    const named = Object.keys(records).filter((name) => !name.includes("::"));
    for (const name of named) {
      const declaration = declarations.get(name);
      if (declaration === undefined) comparison.problems.push(`${name}: the core has this record, types.ts does not`);
      else comparison.record(name, ts.isInterfaceDeclaration(declaration) ? declaration : declaration.type, name);
    }
    expect(comparison.problems).toEqual([]);
  });

  it("declares nothing in types.ts that no record of the core uses", async () => {
    const { records } = await contract();
    const used = new Set(Object.keys(records));
    for (const name of Object.keys(records)) {
      const declaration = declarations.get(name);
      if (declaration) for (const referenced of referencedNames(declaration)) used.add(referenced);
    }
    // Aliases and bases reached from another alias or base.
    let before = -1;
    while (used.size !== before) {
      before = used.size;
      for (const name of [...used]) {
        const declaration = declarations.get(name);
        if (declaration) for (const referenced of referencedNames(declaration)) used.add(referenced);
      }
    }
    expect([...declarations.keys()].filter((name) => !used.has(name))).toEqual([]);
  });

  it("calls exactly the core's commands, each with the core's argument keys", async () => {
    const { commands } = await contract();
    const page = pageCommands();
    const core = new Map(commands.map((command) => [command.name, command.arguments]));
    expect([...page.keys()].sort()).toEqual([...core.keys()].sort());
    for (const [name, keys] of page) {
      expect({ name, keys: [...keys].sort() }).toEqual({ name, keys: [...(core.get(name) ?? [])].sort() });
    }
  });
});
