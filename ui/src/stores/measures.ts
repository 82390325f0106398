// The measure list as the core keeps it.
import { create } from "zustand";
import { commandApi, errorText } from "../api/commands";
import type { Measure, MeasureDraft } from "../api/types";

export interface MeasuresState {
  measures: Measure[];
  error: string | null;
  initialized: boolean;
  refresh: () => Promise<void>;
  create: (draft: MeasureDraft) => Promise<Measure | null>;
  update: (measure: Measure) => Promise<boolean>;
  remove: (id: string) => Promise<boolean>;
}

export const useMeasures = create<MeasuresState>()((set) => {
  const fail = (reason: unknown) => set({ error: errorText(reason) });

  return {
    measures: [],
    error: null,
    initialized: false,
    refresh: async () => {
      try {
        set({ measures: await commandApi.listMeasures(), error: null });
      } catch (reason) {
        fail(reason);
      }
      set({ initialized: true });
    },
    create: async (draft) => {
      try {
        const measure = await commandApi.createMeasure(draft);
        set((state) => ({ measures: [...state.measures, measure], error: null }));
        return measure;
      } catch (reason) {
        fail(reason);
        return null;
      }
    },
    update: async (measure) => {
      try {
        const answer = await commandApi.updateMeasure(measure);
        set((state) => ({
          measures: state.measures.map((entry) => (entry.id === answer.id ? answer : entry)),
          error: null,
        }));
        return true;
      } catch (reason) {
        fail(reason);
        return false;
      }
    },
    remove: async (id) => {
      try {
        await commandApi.deleteMeasure(id);
        set((state) => ({ measures: state.measures.filter((entry) => entry.id !== id), error: null }));
        return true;
      } catch (reason) {
        fail(reason);
        return false;
      }
    },
  };
});
