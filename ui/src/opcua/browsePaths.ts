// The breadcrumb of the OPC UA browser and where it is kept per endpoint.
import type { OpcUaNodeInfo } from "../api/types";

export interface BrowseStep {
  id: string;
  name: string;
}

export const rootNodeId = "ns=0;i=84";
export const browsePathsKey = "korvanqx.opcua.lastBrowsePath";

export const freshPath = (): BrowseStep[] => [{ id: rootNodeId, name: "Root" }];

type StoredPaths = Record<string, unknown>;

/** The stored object of paths; an empty one for anything unreadable. Never throws. */
export function readBrowsePaths(storage: Storage): StoredPaths {
  try {
    const value: unknown = JSON.parse(storage.getItem(browsePathsKey) ?? "null");
    return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as StoredPaths) : {};
  } catch {
    return {};
  }
}

function isStep(value: unknown): value is BrowseStep {
  if (value === null || typeof value !== "object") return false;
  const step = value as Record<string, unknown>;
  return typeof step.id === "string" && typeof step.name === "string";
}

function isValidPath(value: unknown): value is BrowseStep[] {
  return Array.isArray(value) && value.length > 0 && value.every(isStep);
}

/** The path stored under exactly `endpoint`, or null when there is no valid one. */
export function storedPath(storage: Storage, endpoint: string): BrowseStep[] | null {
  const path = readBrowsePaths(storage)[endpoint];
  return isValidPath(path) ? path.map(({ id, name }) => ({ id, name })) : null;
}

/** Adds or replaces the endpoint's entry; a failing storage is ignored. */
export function storePath(storage: Storage, endpoint: string, path: BrowseStep[]): void {
  try {
    storage.setItem(browsePathsKey, JSON.stringify({ ...readBrowsePaths(storage), [endpoint]: path }));
  } catch {
    // A full or unavailable storage only costs the remembered location.
  }
}

/** The step that drilling into `node` adds: its display name, else browse name, else node id. */
export function stepInto(node: OpcUaNodeInfo): BrowseStep {
  return { id: node.nodeId, name: node.displayName || node.browseName || node.nodeId };
}
